/*
 * Grows, copies and prints a slot list that either owns its array or views one stored elsewhere. A
 * room of 0 marks the unowned state, and push_back and reserve go through Regrow to get owned
 * storage before any element is written. Copies are built with the same two calls.
 */
#include "skeletal/SlotVector.h"

#include <algorithm>
#include <climits>
#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace rv {

SlotVector::SlotVector(std::initializer_list<unsigned int> slots) : SlotVector() {
    reserve(slots.size());
    for (unsigned int slot : slots) push_back(slot);
}

SlotVector::SlotVector(const SlotVector& other) : SlotVector() {
    reserve(other.count);
    for (unsigned int slot : other) push_back(slot);
}

SlotVector& SlotVector::operator=(const SlotVector& other) {
    if (this != &other) {
        SlotVector copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void SlotVector::Regrow(std::size_t n) {
    if (n > UINT_MAX) throw std::length_error("rv::SlotVector: more than UINT_MAX slots");
    unsigned int* grown = new unsigned int[n];
    std::copy(begin(), end(), grown);
    // Free sets count to 0, so it is saved first; allocating before freeing leaves the list intact
    // if new throws.
    const unsigned int kept = count;
    Free();
    first = grown;
    count = kept;
    room = static_cast<unsigned int>(n);
}

void SlotVector::reserve(std::size_t n) {
    // The second test gives a view its own storage even for a small n: reserve(2) on a view of 3
    // regrows to 3.
    if (n > room || (room == 0 && count != 0)) Regrow(std::max<std::size_t>(n, count));
}

void SlotVector::push_back(unsigned int slot) {
    // An empty list gets room for 4; a view of 3 gets room for 6.
    if (count >= room) Regrow(std::max<std::size_t>(4, 2 * static_cast<std::size_t>(count)));
    const_cast<unsigned int*>(first)[count++] = slot;
}

void SlotVector::clear() noexcept {
    if (room == 0) first = nullptr;
    count = 0;
}

bool operator==(const SlotVector& left, const SlotVector& right) noexcept {
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
}

std::ostream& operator<<(std::ostream& out, const SlotVector& slots) {
    out << '{';
    for (std::size_t i = 0; i < slots.size(); ++i) out << (i ? ", " : "") << slots[i];
    return out << '}';
}

}  // namespace rv
