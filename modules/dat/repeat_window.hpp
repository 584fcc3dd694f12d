#pragma once
// The last few raw titles of a DAT, held back so that a title repeated in the lines that follow
// it is known for a duplicate before its record is built.

#include <array>
#include <cstddef>
#include <utility>

#include "modules/dat/title_data.hpp"

// True when `a` and `b` hold the same texts in every field: the records built of them are
// equal but for their sequence numbers.
bool same_title(const TitleData& a, const TitleData& b);

// Holds back the last WINDOW titles taken. A title the same as one held (same_title) is dropped
// and counted: its record would equal the held one's, and the grouping drops a record with the
// full name, group and files of one grouped before it, the same Dupe walk already taken. Real
// DATs repeat a title within a few lines (one listed once per serial); a repeat further on
// passes the window, and is built and dropped by the grouping as before.
class RepeatWindow {
 public:
  static constexpr std::size_t WINDOW = 16;

  // Takes the next title: drops it when it repeats a held one; otherwise holds it, handing the
  // oldest held title to `pass` once WINDOW are held. Titles reach `pass` in the order taken.
  template <class Pass>
  void take(TitleData&& title, Pass&& pass) {
    for (std::size_t n = 0; n < held_; ++n) {
      if (same_title(titles_[(first_ + n) % WINDOW], title)) {
        ++repeats_;
        return;
      }
    }
    if (held_ == WINDOW) {
      TitleData oldest = std::move(titles_[first_]);
      titles_[first_] = std::move(title);
      first_ = (first_ + 1) % WINDOW;
      pass(std::move(oldest));
      return;
    }
    titles_[(first_ + held_) % WINDOW] = std::move(title);
    ++held_;
  }

  // Hands every title still held to `pass`, oldest first, and empties the window.
  template <class Pass>
  void flush(Pass&& pass) {
    while (held_ > 0) {
      TitleData oldest = std::move(titles_[first_]);
      titles_[first_] = TitleData();
      first_ = (first_ + 1) % WINDOW;
      --held_;
      pass(std::move(oldest));
    }
    first_ = 0;
  }

  // The titles dropped as repeats so far.
  std::size_t repeats() const { return repeats_; }

 private:
  std::array<TitleData, WINDOW> titles_;
  std::size_t first_ = 0;
  std::size_t held_ = 0;
  std::size_t repeats_ = 0;
};
