#pragma once
// Taking a DAT's titles in as title records: built as the titles arrive, on worker threads or in
// the calling thread, and grouped in document order; or, for a large DAT, read piece by piece on
// worker threads that build and group the records of each piece as they go.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/base/streaming_map.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/dat/title_data.hpp"
#include "modules/loading/process_dat.hpp"

// The start of the line that the loading of title records prints.
extern const char* const PROCESSING_TITLE;

// True for a DAT of the release group whose titles may carry number prefixes (the loader's
// TitleIntake checks whether they all do).
bool may_be_numbered(const Dat& dat);

// The names of the elements that hold the titles of a Logiqx DAT: "game" and "machine".
const std::vector<std::string>& logiqx_title_tags();

// Builds title records from raw titles, in the calling thread or on worker threads. For workers
// it holds read-only copies of the settings, the DAT header and the metadata, so nothing a
// worker does reaches the caller's; in the calling thread it uses the caller's own. The compiled
// program-data lists are fetched once for the whole DAT: a lookup per title would take a lock
// that every worker shares.
class RecordBuilder {
 public:
  RecordBuilder(const Config& config, const Dat& dat, MetadataMap metadata, bool for_workers);

  // The record of `title`.
  DatNodePtr operator()(TitleData&& title) const;

 private:
  std::shared_ptr<const Config> config_;
  std::shared_ptr<const Dat> dat_;
  std::shared_ptr<const MetadataMap> metadata_;
  std::shared_ptr<const CompiledTitleLists> lists_;
};

// One piece of a DAT's body as a worker reads it, and what it made of it.
struct Piece {
  std::string bytes;
  bool last = false;  // the piece runs to the file's end
  long line = 1;      // the line of the file in which it begins
};
struct PieceTitles;
struct RepeatedTitle;
class PieceReader;
class DatSource;

// Takes the titles as the reader delivers them. Once there are enough titles for the pool, the
// rest are built into title records on worker threads while the DAT is still being read; a run
// on one thread builds each one in this thread as its title arrives. Either way each record is
// grouped (group_titles) as soon as the records before it are, while it is fresh in the caches
// of the processor that built it. Before the pool starts, and for a small DAT, the titles are
// kept and built and grouped once the DAT is read. The titles of a DAT whose full names may all
// lose a number prefix (may_be_numbered) are kept until one of them has none: whether they all
// carry one (title_numbered) is known only then, or at the DAT's end.
//
// read_in_pieces() reads a large DAT in its place: see there. Its workers hold back the last
// few titles of a piece (RepeatWindow), so that a title repeated a few lines on is grouped as
// the duplicate it is without building its record.
class TitleIntake {
 public:
  TitleIntake(const Config& config, const Dat& dat);
  ~TitleIntake();
  TitleIntake(const TitleIntake&) = delete;
  TitleIntake& operator=(const TitleIntake&) = delete;

  // Takes the next title in document order.
  void add(TitleData&& title);

  // Reads the titles of the DAT of `source` piece by piece on worker threads, as the DAT's reader
  // would deliver them to add(): every thread reads pieces of the body, builds the records of
  // each one and groups them once the pieces before it are grouped. Prints the warnings about
  // cleaned and dropped titles as the reader would. Does nothing and returns false for a run on one thread, a small
  // file or one whose framing does not let its body be cut, and when a piece does not read as
  // a part of the whole file would; nothing is kept then, and the file is to be read whole
  // through add(). Call before add(), at most once.
  bool read_in_pieces(const DatSource& source);

  // The number of titles taken.
  std::size_t count() const { return count_; }
  // True when every title taken has a number prefix (only checked for No-Intro DATs).
  bool all_numbered() const { return all_numbered_; }

  // The title groups of every title taken, as group_titles makes them of their records in
  // document order, with `metadata` applied: the records built meanwhile are given it now, the
  // others are built with it now. Duplicates are counted in `duplicates` and renames added to
  // `renames`. Call once.
  TitleGroups groups(const Dat& dat, MetadataMap metadata, std::int64_t& duplicates, DupeRenames& renames);

 private:
  // Builds the kept titles in this thread, in order, and groups them.
  void build_kept();
  void start_stream();
  // Takes what a worker made of the next piece, in document order.
  void take_piece(PieceTitles&& piece);
  // Groups the records of a piece and its repeats in the piece's order; a repeat whose grouping
  // needs its record gets it from `build`.
  void group_piece(std::vector<DatNodePtr>& records, std::vector<RepeatedTitle>& repeats,
                   const std::function<DatNodePtr(TitleData&&)>& build);
  // Builds the titles of the pieces kept unbuilt with `dat` and `metadata` and groups every
  // kept piece in order.
  void group_kept_pieces(const Dat& dat, const MetadataMap& metadata);
  // Forgets everything taken, after pieces that did not read.
  void reset();

  const Config& config_;
  const Dat& dat_;
  const bool numbered_check_;
  bool all_numbered_ = true;
  std::size_t count_ = 0;
  std::vector<TitleData> titles_;
  std::optional<RecordBuilder> builder_;  // for a run on one thread
  // Where the records built meanwhile are grouped, and what the grouping finds.
  std::int64_t duplicates_ = 0;
  DupeRenames renames_;
  std::optional<TitleGrouper> grouper_;
  // The pieces read, when read_in_pieces() read the DAT; those from the first one whose records
  // wait for whether the DAT is numbered on are kept until the end.
  bool pieces_read_ = false;
  std::vector<PieceTitles> kept_pieces_;
  std::shared_ptr<PieceReader> piece_reader_;
  // Declared last, so that its workers stop before what they use goes.
  std::optional<StreamingMap<RecordBuilder, TitleData>> stream_;
};
