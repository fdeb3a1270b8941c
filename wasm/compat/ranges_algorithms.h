// The range algorithms the core uses, for the WebAssembly build only: the C++ library of
// Debian's Emscripten has ranges but not yet their algorithms. Force-included (-include)
// into each file of that build; the native builds use their library's own.
#pragma once

#ifdef __EMSCRIPTEN__
#include <functional>
#include <iterator>
#include <ranges>

namespace std::ranges {

struct __pw_is_sorted {
  template <class R, class Comp = ranges::less, class Proj = identity>
  constexpr bool operator()(R&& r, Comp comp = {}, Proj proj = {}) const {
    auto at = ranges::begin(r);
    const auto stop = ranges::end(r);
    if (at == stop) return true;
    for (auto after = std::next(at); after != stop; at = after, ++after) {
      if (std::invoke(comp, std::invoke(proj, *after), std::invoke(proj, *at))) return false;
    }
    return true;
  }
};
inline constexpr __pw_is_sorted is_sorted{};

struct __pw_all_of {
  template <class R, class Pred, class Proj = identity>
  constexpr bool operator()(R&& r, Pred pred, Proj proj = {}) const {
    for (auto&& item : r) {
      if (!std::invoke(pred, std::invoke(proj, item))) return false;
    }
    return true;
  }
};
inline constexpr __pw_all_of all_of{};

struct __pw_lower_bound {
  template <class R, class T, class Comp = ranges::less, class Proj = identity>
  constexpr auto operator()(R&& r, const T& value, Comp comp = {}, Proj proj = {}) const {
    auto low = ranges::begin(r);
    auto left = std::distance(low, ranges::end(r));
    while (left > 0) {
      const auto half = left / 2;
      auto middle = std::next(low, half);
      if (std::invoke(comp, std::invoke(proj, *middle), value)) {
        low = std::next(middle);
        left -= half + 1;
      } else {
        left = half;
      }
    }
    return low;
  }
};
inline constexpr __pw_lower_bound lower_bound{};

struct __pw_binary_search {
  template <class R, class T, class Comp = ranges::less, class Proj = identity>
  constexpr bool operator()(R&& r, const T& value, Comp comp = {}, Proj proj = {}) const {
    const auto found = lower_bound(r, value, comp, proj);
    return found != ranges::end(r) && !std::invoke(comp, value, std::invoke(proj, *found));
  }
};
inline constexpr __pw_binary_search binary_search{};

}  // namespace std::ranges
#endif
