#pragma once
// A stable sort that needs no scratch memory, for the short lists sorted every frame (cameras, canvas
// layers): std::stable_sort allocates a buffer, and a steady frame must not allocate.

#include <utility>
#include <vector>

namespace engine {

template <class T, class Less>
void StableSortInPlace(std::vector<T>& v, Less less) {
    for (std::size_t i = 1; i < v.size(); ++i)
        for (std::size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

}  // namespace engine
