#ifndef VELMORAK_SKELETAL_SLOTVECTOR_H
#define VELMORAK_SKELETAL_SLOTVECTOR_H

#include <cstddef>
#include <initializer_list>
#include <iosfwd>

namespace rv {

// A vector of unsigned int for a vertex's list of influence slots: the
// elements are contiguous and in order, and it can be read, compared,
// appended to and cleared like a std::vector<unsigned int>.
//
// Unlike a std::vector it can also be a view: View() makes one over slots
// stored elsewhere, which must outlive it (a mesh read from a file makes all
// its vertices' lists that way, over slots it keeps in its own storage, so a
// vertex costs no allocation of its own).
// Elements are read-only: appending to a view first copies it into storage
// of its own, so the shared slots are never written.
//
// 16 bytes: a pointer, the size and the room owned (0 for a view or an
// empty vector).
class SlotVector {
public:
    typedef unsigned int value_type;
    typedef std::size_t size_type;
    typedef const unsigned int& reference;
    typedef const unsigned int& const_reference;
    typedef const unsigned int* iterator;
    typedef const unsigned int* const_iterator;

    SlotVector() noexcept : first(nullptr), count(0), room(0) {}
    SlotVector(std::initializer_list<unsigned int> slots);
    SlotVector(const SlotVector& other);              // a copy owns its elements
    SlotVector(SlotVector&& other) noexcept : first(other.first), count(other.count), room(other.room) {
        other.Forget();  // other is left empty
    }
    SlotVector& operator=(const SlotVector& other);
    SlotVector& operator=(SlotVector&& other) noexcept {
        if (this != &other) {
            Free();
            first = other.first;
            count = other.count;
            room = other.room;
            other.Forget();
        }
        return *this;
    }
    ~SlotVector() { Free(); }

    // A view of the n slots at `slots`, which stay where they are.
    static SlotVector View(const unsigned int* slots, std::size_t n) noexcept {
        SlotVector view;
        view.first = slots;
        view.count = static_cast<unsigned int>(n);
        return view;
    }

    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const unsigned int* data() const noexcept { return first; }
    const unsigned int* begin() const noexcept { return first; }
    const unsigned int* end() const noexcept { return first + count; }
    const unsigned int& operator[](std::size_t i) const noexcept { return first[i]; }
    const unsigned int& front() const noexcept { return first[0]; }
    const unsigned int& back() const noexcept { return first[count - 1]; }

    // True when the elements live in storage of this vector's own.
    bool owns() const noexcept { return room != 0; }

    void push_back(unsigned int slot);
    void clear() noexcept;   // keeps owned storage; drops a view
    void reserve(std::size_t n);

private:
    const unsigned int* first;
    unsigned int count;
    unsigned int room;  // elements owned at `first`; 0 when nothing is owned

    void Free() noexcept {
        if (room != 0) delete[] const_cast<unsigned int*>(first);
        Forget();
    }
    void Forget() noexcept {
        first = nullptr;
        count = 0;
        room = 0;
    }
    void Regrow(std::size_t n);  // own room for n >= count elements, keeping them
};

bool operator==(const SlotVector& left, const SlotVector& right) noexcept;
inline bool operator!=(const SlotVector& left, const SlotVector& right) noexcept {
    return !(left == right);
}

// "{2, 3}"
std::ostream& operator<<(std::ostream& out, const SlotVector& slots);

}  // namespace rv

#endif
