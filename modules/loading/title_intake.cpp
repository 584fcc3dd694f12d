#include "modules/loading/title_intake.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <system_error>

#include "modules/base/console.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/base/per_thread.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/dat/dat_pieces.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/dat/repeat_window.hpp"
#include "modules/progress_bar.hpp"
#include "modules/titletools.hpp"

namespace fs = std::filesystem;

const char* const PROCESSING_TITLE = "• Processing DAT file";

bool may_be_numbered(const Dat& dat) { return Text::lower(dat.url).find("no-intro") != std::string::npos; }

const std::vector<std::string>& logiqx_title_tags() {
  static const std::vector<std::string> tags{"game", "machine"};
  return tags;
}

RecordBuilder::RecordBuilder(const Config& config, const Dat& dat, MetadataMap metadata, bool for_workers)
    : lists_(TitleTools::compiled_lists(config)) {
  if (for_workers) {
    config_ = std::make_shared<const Config>(config);
    dat_ = std::make_shared<const Dat>(dat);
  } else {
    config_ = std::shared_ptr<const Config>(std::shared_ptr<void>(), &config);
    dat_ = std::shared_ptr<const Dat>(std::shared_ptr<void>(), &dat);
  }
  metadata_ = std::make_shared<const MetadataMap>(std::move(metadata));
}

DatNodePtr RecordBuilder::operator()(TitleData&& title) const {
  return std::make_shared<DatNode>(*config_, *dat_, *metadata_, std::move(title), *lists_);
}

namespace {

// The "Processing DAT file" progress of building title records on workers: a bar on a
// terminal, the start line elsewhere.
class RecordProgress {
 public:
  explicit RecordProgress(std::size_t count) {
    if (ProgressBar::stderr_is_terminal()) {
      bar_.emplace(count, PROCESSING_TITLE);
    } else {
      eprint(std::string(PROCESSING_TITLE) + "...");
    }
  }

  // Counts `done` more records, or nothing without a bar; call from one thread at a time.
  void advance(std::size_t done = 1) {
    if (bar_) bar_->advance(done);
  }

  // True when advance() shows anything.
  bool shown() const { return bar_.has_value(); }

  void close() {
    if (bar_) bar_->close();
  }

 private:
  std::optional<ProgressBar> bar_;
};

// Numbers records built on workers anew, so that their creation order follows the document,
// not the workers' timing.
void renew_sequences(const std::vector<DatNodePtr>& records) {
  for (const DatNodePtr& record : records) record->renew_sequence();
}

// Builds the title records, in the pool or in this thread, in the order of `titles`.
std::vector<DatNodePtr> build_records(std::vector<TitleData> titles, const Config& config, const Dat& dat,
                                      MetadataMap metadata) {
  const std::size_t count = titles.size();
  const std::size_t workers = InterruptiblePool::workers_for(count, config.cpu_count, config.min_items_per_worker);
  std::vector<DatNodePtr> records;
  if (config.user_input.single_cpu || workers == 1) {
    eprint(std::string(PROCESSING_TITLE) + "...");
    const RecordBuilder build(config, dat, std::move(metadata), false);
    records.reserve(count);
    for (TitleData& title : titles) records.push_back(build(std::move(title)));
    return records;
  }
  const RecordBuilder build(config, dat, std::move(metadata), true);
  RecordProgress progress(count);
  std::function<void()> advance;
  if (progress.shown()) advance = [&progress] { progress.advance(); };
  records = InterruptiblePool(workers, false)
                .map(build, std::move(titles), InterruptiblePool::balanced_chunk_size(count, workers), advance);
  progress.close();
  renew_sequences(records);
  return records;
}

// The number of titles handed to a worker at a time while the DAT is read.
constexpr std::size_t STREAM_BATCH = 64;

#ifdef _WIN32
// The pool's size follows the title count there, known only once the DAT is read.
constexpr bool STREAMING = false;
#else
constexpr bool STREAMING = true;
#endif

// True when the name begins with a No-Intro number ("0001 - ").
bool title_numbered(const TitleData& title) {
  static const Pattern number_prefix(R"(^([0-9]|x|z)([0-9]|B)[0-9]{2,2} - )");
  return number_prefix.match(title.name).has_value();
}

// Pieces are cut to about this many for each processor, so that a thread that meets heavy
// titles holds up only a small share, and to at least room for min_items_per_worker titles of
// this size (32 KiB by default: a piece costs a parser of its own) and at most MAX_PIECE_BYTES:
// the pieces that wait for a thread and those the threads work on are held at once, a few
// dozen of them.
constexpr std::uintmax_t PIECES_PER_PROCESSOR = 8;
constexpr std::size_t BYTES_PER_ITEM = 128;
constexpr std::size_t MAX_PIECE_BYTES = 48 * 1024;
// Files of fewer pieces than this are read whole: too few titles to be worth the threads.
constexpr std::uintmax_t MIN_PIECES = 4;
// How much of a Logiqx file's start its frame must lie in.
constexpr std::size_t FRAME_SEARCH_BYTES = 64 * 1024;

// Raised by a worker for a piece that does not read as a part of the whole file would.
struct PieceRefused {};

// Makes libxml2's state of this thread and the parser that the reading of titles keeps in it,
// which the readers make on first use (see SharedThreads::prepare_each_thread).
struct LibxmlThread {
  LibxmlThread() { define_xml_parser().parse("<p/>"); }
};

}  // namespace

// A title of a piece that repeats an earlier title of the piece, not built unless the grouping
// needs its record.
struct RepeatedTitle {
  std::size_t place = 0;  // its place among the piece's titles taken
  std::size_t of = 0;     // the place of the title it repeats
  TitleData title;
};

// What a worker made of one piece.
struct PieceTitles {
  std::vector<DatNodePtr> records;     // the records of its titles, in order, once built
  std::vector<TitleData> titles;       // its titles, while their records wait to be built
  std::vector<RepeatedTitle> repeats;  // in order; neither in `records` nor in `titles`
  bool built = false;
  std::size_t count = 0;     // its titles taken, but for the repeats
  bool all_numbered = true;  // every one of them has a number prefix (only checked for No-Intro DATs)
  ReadNotes notes;
};

// The work function of the pool that reads pieces: reads one piece, takes its titles as
// TitleIntake::add would, and builds their records unless whether the DAT is numbered is still
// open. Copies share what they learn of that.
class PieceReader {
 public:
  // `frame_line`: the line of a Logiqx file in which its body begins.
  PieceReader(const Config& config, const Dat& dat, std::optional<LogiqxFrame> frame, long frame_line,
              bool numbered_check)
      : build_(config, dat, MetadataMap(), true),
        dat_(std::make_shared<const Dat>(dat)),
        frame_line_(frame_line),
        numbered_check_(numbered_check),
        unnumbered_seen_(std::make_shared<std::atomic<bool>>(false)) {
    if (frame) frame_ = std::make_shared<const LogiqxFrame>(std::move(*frame));
  }

  // Raises PieceRefused for a piece that does not read as a part of the whole file would, and
  // whatever else stops it (no memory, say) as it is.
  PieceTitles operator()(Piece&& piece) const {
    PieceTitles read;
    // Titles kept while whether the DAT is numbered is open; the others are built as they come
    // out of the window, while their texts are still in this processor's caches.
    std::vector<TitleData> kept;
    RepeatWindow window;
    const auto pass = [&](TitleData&& title, std::optional<std::size_t> repeat_of) {
      if (repeat_of) {
        read.repeats.push_back({read.count + read.repeats.size(), *repeat_of, std::move(title)});
        return;
      }
      ++read.count;
      if (numbered_check_ && !unnumbered_seen()) {
        kept.push_back(std::move(title));
      } else {
        read.records.push_back(build_(std::move(title)));
      }
    };
    // What stopped the taking of a title: the reader stops at it and may tell only that the
    // piece did not read, but it is no refusal of the piece.
    std::exception_ptr failure;
    const TitleSink sink = [&](TitleData&& title) {
      try {
        // Told at once, so that the pieces that finish later build their records straight away.
        if (numbered_check_ && read.all_numbered && !title_numbered(title)) {
          read.all_numbered = false;
          unnumbered_seen_->store(true);
        }
        window.take(std::move(title), pass);
      } catch (...) {
        failure = std::current_exception();
        throw;
      }
    };
    bool whole = false;
    try {
      whole = frame_ ? read_logiqx_piece(*frame_, piece.bytes, piece.last, piece.line - frame_line_,
                                         logiqx_title_tags(), sink, read.notes)
                     : read_clrmamepro_piece(std::move(piece.bytes), piece.line, *dat_, sink, read.notes);
    } catch (const DatReadError&) {
      // A piece knows neither its place nor its lines: the whole file's reading tells where.
      if (!failure) throw PieceRefused{};
    }
    if (failure) std::rethrow_exception(failure);
    if (!whole) throw PieceRefused{};
    window.flush(pass);
    read.built = kept.empty();
    if (!read.built) {
      // The titles kept came before any built: the answer, once there, stays.
      read.titles = std::move(kept);
      if (unnumbered_seen()) build(read.titles, read);
    }
    return read;
  }

  // Builds the records of `titles` into `read`, before those it holds, for a DAT that is not
  // numbered.
  void build(std::vector<TitleData>& titles, PieceTitles& read) const {
    std::vector<DatNodePtr> records;
    records.reserve(titles.size() + read.records.size());
    for (TitleData& title : titles) records.push_back(build_(std::move(title)));
    for (DatNodePtr& record : read.records) records.push_back(std::move(record));
    read.records = std::move(records);
    titles.clear();
    read.built = true;
  }

  // True once some title read has no number prefix: then the DAT is not numbered.
  bool unnumbered_seen() const { return unnumbered_seen_->load(); }

  // The record of a repeated title whose grouping needs it, built as a worker would.
  DatNodePtr build_one(TitleData&& title) const { return build_(std::move(title)); }

 private:
  RecordBuilder build_;
  std::shared_ptr<const Dat> dat_;
  std::shared_ptr<const LogiqxFrame> frame_;  // null for a CLRMamePro DAT
  long frame_line_;
  bool numbered_check_;
  std::shared_ptr<std::atomic<bool>> unnumbered_seen_;
};

TitleIntake::TitleIntake(const Config& config, const Dat& dat)
    : config_(config), dat_(dat), numbered_check_(may_be_numbered(dat)) {
  // Once libxml2 is set up in this thread, which read the DAT's header.
  [[maybe_unused]] static PerThread<LibxmlThread> libxml_prepared;
  if (config.user_input.single_cpu) {
    builder_.emplace(config, dat, MetadataMap(), false);
    grouper_.emplace(0, duplicates_, renames_);
  }
}

TitleIntake::~TitleIntake() = default;

void TitleIntake::add(TitleData&& title) {
  ++count_;
  if (numbered_check_ && all_numbered_) all_numbered_ = title_numbered(title);
  if (stream_) {
    stream_->add(std::move(title));
    return;
  }
  titles_.push_back(std::move(title));
  if (builder_) {
    if (!numbered_check_ || !all_numbered_) build_kept();
    return;
  }
  if (titles_.size() >= 2 * config_.min_items_per_worker) start_stream();
}

bool TitleIntake::read_in_pieces(const DatSource& source) {
  if (!STREAMING || config_.user_input.single_cpu || config_.cpu_count < 2) return false;
  const std::size_t min_piece =
      std::min(MAX_PIECE_BYTES, BYTES_PER_ITEM * std::max<std::size_t>(1, config_.min_items_per_worker));
  const std::uintmax_t size = source.size();
  if (size < MIN_PIECES * min_piece) return false;
  bool read = false;
  ReadNotes notes;
  try {
    std::optional<LogiqxFrame> frame;
    std::uintmax_t offset = 0;
    long first_line = 1;
    PieceCutter::FindEnd find_end;
    if (dat_.is_clrmamepro) {
      const std::optional<ClrMameProBody> body = clrmamepro_body(source);
      if (!body) return false;
      offset = body->offset;
      first_line = body->line;
      find_end = clrmamepro_piece_end;
    } else {
      frame = logiqx_frame(source.start().substr(0, FRAME_SEARCH_BYTES), logiqx_title_tags());
      if (!frame) return false;
      offset = frame->prefix.size();
      first_line = 1 + static_cast<long>(std::count(frame->prefix.begin(), frame->prefix.end(), '\n'));
      find_end = [](std::string_view text, std::size_t from) {
        return logiqx_piece_end(text, from, logiqx_title_tags());
      };
    }
    const auto processors = static_cast<std::uintmax_t>(config_.cpu_count);
    const auto piece_size = static_cast<std::size_t>(
        std::clamp<std::uintmax_t>(size / (processors * PIECES_PER_PROCESSOR), min_piece, MAX_PIECE_BYTES));
    piece_reader_ = std::make_shared<PieceReader>(config_, dat_, std::move(frame), first_line, numbered_check_);
    grouper_.emplace(0, duplicates_, renames_);
    // A CLRMamePro line longer than a line may be refuses the DAT: no piece holds more of it.
    // Lines are counted as each format's whole reading counts them: an XML parser by their line
    // feeds.
    PieceCutter cutter(source, offset, piece_size, std::move(find_end), PieceCutter::MAX_PIECE,
                       dat_.is_clrmamepro ? MAX_TEXT_BYTES : SIZE_MAX, first_line,
                       dat_.is_clrmamepro ? PieceCutter::LineEnds::text_lines : PieceCutter::LineEnds::line_feeds);
    {
      const auto take = [this, &notes](PieceTitles&& piece) {
        notes.add(std::move(piece.notes));
        take_piece(std::move(piece));
      };
      // One processor stays with the cutting, which is quick; it joins the workers at the end.
      StreamingMap<PieceReader, Piece> map(*piece_reader_, static_cast<std::size_t>(config_.cpu_count - 1), 1, 1, take);
      Piece piece;
      while (cutter.next(piece.bytes, piece.last)) {
        piece.line = cutter.line();
        map.add(std::move(piece));
      }
      if (!cutter.too_long()) {
        map.finish();
        read = true;
      }
    }
  } catch (const PieceRefused&) {
    // Only a piece that does not read alone sends the file to the whole reading; anything else
    // that stopped the pieces (no memory, a thread that can't be started, a file that can't be
    // read) ends the loading as it would end the whole reading.
    read = false;
  }
  if (!read) {
    reset();
    return false;
  }
  pieces_read_ = true;
  notes.warn();
  return true;
}

void TitleIntake::take_piece(PieceTitles&& piece) {
  count_ += piece.count + piece.repeats.size();
  all_numbered_ = all_numbered_ && piece.all_numbered;
  // A piece read before a later one told that the DAT is not numbered is built now.
  if (!piece.built && piece_reader_->unnumbered_seen()) piece_reader_->build(piece.titles, piece);
  if (!piece.built || !kept_pieces_.empty()) {
    kept_pieces_.push_back(std::move(piece));
    return;
  }
  group_piece(piece.records, piece.repeats,
              [this](TitleData&& title) { return piece_reader_->build_one(std::move(title)); });
}

void TitleIntake::group_piece(std::vector<DatNodePtr>& records, std::vector<RepeatedTitle>& repeats,
                              const std::function<DatNodePtr(TitleData&&)>& build) {
  // Per place: whether a repeat of the title there is a duplicate of it.
  std::vector<char> repeat_is_duplicate(records.size() + repeats.size(), 0);
  std::size_t next_record = 0;
  std::size_t next_repeat = 0;
  for (std::size_t place = 0; place < repeat_is_duplicate.size(); ++place) {
    DatNodePtr record;
    if (next_repeat < repeats.size() && repeats[next_repeat].place == place) {
      RepeatedTitle& repeat = repeats[next_repeat++];
      if (repeat_is_duplicate[repeat.of]) {
        grouper_->add_duplicate();
        repeat_is_duplicate[place] = 1;
        continue;
      }
      record = build(std::move(repeat.title));
    } else {
      record = std::move(records[next_record++]);
    }
    // Numbered in document order, whichever way the record came.
    record->renew_sequence();
    repeat_is_duplicate[place] = grouper_->add(std::move(record)) ? 1 : 0;
  }
}

void TitleIntake::group_kept_pieces(const Dat& dat, const MetadataMap& metadata) {
  std::vector<TitleData> titles;
  for (PieceTitles& piece : kept_pieces_)
    for (TitleData& title : piece.titles) titles.push_back(std::move(title));
  std::vector<DatNodePtr> built;
  if (titles.empty()) {
    eprint(std::string(PROCESSING_TITLE) + "...");
  } else {
    built = build_records(std::move(titles), config_, dat, metadata);
  }
  std::size_t next = 0;
  // A repeat whose grouping needs a record is built as the titles of its piece were: by the
  // workers, or with the header that says whether the DAT is numbered.
  std::optional<RecordBuilder> kept_builder;
  const std::function<DatNodePtr(TitleData &&)> build_kept_repeat = [&](TitleData&& title) {
    if (!kept_builder) kept_builder.emplace(config_, dat, MetadataMap(), false);
    return (*kept_builder)(std::move(title));
  };
  const std::function<DatNodePtr(TitleData &&)> build_worker_repeat = [this](TitleData&& title) {
    return piece_reader_->build_one(std::move(title));
  };
  for (PieceTitles& piece : kept_pieces_) {
    if (!piece.built) {
      // Such a piece built nothing: its titles were all kept.
      piece.records.clear();
      for (std::size_t n = 0; n < piece.count; ++n) piece.records.push_back(std::move(built[next++]));
    }
    group_piece(piece.records, piece.repeats, piece.built ? build_worker_repeat : build_kept_repeat);
  }
  kept_pieces_.clear();
}

void TitleIntake::reset() {
  grouper_.reset();
  piece_reader_.reset();
  kept_pieces_.clear();
  renames_.clear();
  duplicates_ = 0;
  count_ = 0;
  all_numbered_ = true;
}

TitleGroups TitleIntake::groups(const Dat& dat, MetadataMap metadata, std::int64_t& duplicates, DupeRenames& renames) {
  if (pieces_read_) {
    group_kept_pieces(dat, metadata);
  } else if (stream_) {
    RecordProgress progress(count_);
    std::function<void(std::size_t)> advance;
    if (progress.shown()) advance = [&progress](std::size_t done) { progress.advance(done); };
    stream_->finish(advance);
    progress.close();
  } else if (builder_ && titles_.empty()) {
    eprint(std::string(PROCESSING_TITLE) + "...");
  } else {
    // Kept until now: a small DAT, or on one thread a DAT whose names all carry a number
    // prefix, now built with the header that says so.
    return group_titles(build_records(std::move(titles_), config_, dat, std::move(metadata)), duplicates, renames);
  }
  TitleGroups groups = grouper_->finish();
  // The metadata is looked up by the name as first derived, so a Dupe number given since
  // changes nothing; a record built with it is given the same again.
  if (!metadata.empty())
    for (const auto& [group_name, titles] : groups)
      for (const DatNodePtr& record : titles) record->apply_metadata(config_, metadata);
  duplicates += duplicates_;
  renames.merge(renames_);
  return groups;
}

void TitleIntake::build_kept() {
  for (TitleData& title : titles_) grouper_->add((*builder_)(std::move(title)));
  titles_.clear();
}

void TitleIntake::start_stream() {
  if (config_.user_input.single_cpu || !STREAMING || (numbered_check_ && all_numbered_)) return;
  // The metadata is not loaded yet: it is applied to the records at the end.
  RecordBuilder build(config_, dat_, MetadataMap(), true);
  // One processor stays with the reading, which the workers wait on; it joins them at the end.
  const std::size_t workers = static_cast<std::size_t>(std::max(1, config_.cpu_count - 1));
  grouper_.emplace(0, duplicates_, renames_);
  // The records come in document order, one thread at a time: numbered anew as they come, their
  // creation order follows the document, not the workers' timing.
  const auto take = [this](DatNodePtr&& record) {
    record->renew_sequence();
    grouper_->add(std::move(record));
  };
  stream_.emplace(std::move(build), workers, config_.min_items_per_worker, STREAM_BATCH, take);
  for (TitleData& title : titles_) stream_->add(std::move(title));
  titles_.clear();
}
