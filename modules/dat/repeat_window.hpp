#pragma once
// The last few raw titles of a DAT, held back so that a title repeated in the lines that follow
// it is known for a repeat before its record is built.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "modules/dat/title_data.hpp"

// Holds back the last WINDOW titles taken, and marks a title that is the same as one held
// (TitleData's ==) with the place of the first of them in the order the titles are passed on. Its
// record would equal that one's, so once that one is grouped, the grouping can tell whether the
// repeat is a duplicate without building it (TitleGrouper::add). Real DATs repeat a title within
// a few lines (one listed once per serial); a repeat further on is passed on unmarked.
class RepeatWindow {
 public:
  static constexpr std::size_t WINDOW = 16;

  // Takes the next title and holds it; once WINDOW are held, hands the oldest to `pass` as
  // pass(title, repeat_of): `repeat_of` is the place (from 0, in the order passed on) of the
  // first title it repeats, or none. Titles reach `pass` in the order taken.
  template <class Pass>
  void take(TitleData&& title, Pass&& pass) {
    std::optional<std::size_t> repeat_of;
    for (std::size_t n = 0; n < held_ && !repeat_of; ++n) {
      const Held& held = titles_[(first_ + n) % WINDOW];
      if (held.title == title) repeat_of = held.repeat_of ? *held.repeat_of : taken_ - held_ + n;
    }
    if (held_ == WINDOW) pass_oldest(pass);
    titles_[(first_ + held_) % WINDOW] = Held{std::move(title), repeat_of};
    ++held_;
    ++taken_;
  }

  // Hands every title still held to `pass`, oldest first, and empties the window.
  template <class Pass>
  void flush(Pass&& pass) {
    while (held_ > 0) pass_oldest(pass);
  }

 private:
  struct Held {
    TitleData title;
    std::optional<std::size_t> repeat_of;
  };

  template <class Pass>
  void pass_oldest(Pass& pass) {
    Held oldest = std::move(titles_[first_]);
    titles_[first_] = Held();
    first_ = (first_ + 1) % WINDOW;
    --held_;
    pass(std::move(oldest.title), oldest.repeat_of);
  }

  std::array<Held, WINDOW> titles_;
  std::size_t first_ = 0;  // where the oldest held title is
  std::size_t held_ = 0;
  std::size_t taken_ = 0;  // titles taken so far; the oldest held one has place taken_ - held_
};
