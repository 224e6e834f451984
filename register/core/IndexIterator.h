#pragma once
// An iterator over a container that hands out its items by index as values
// (a container keeping its items packed builds each one when asked).
#include <cstddef>

namespace oxr {

template <class Container, class Value>
class TIndexIterator {
public:
    TIndexIterator(const Container* items, std::size_t i) : items_(items), i_(i) {}
    Value operator*() const { return (*items_)[i_]; }
    TIndexIterator& operator++() {
        ++i_;
        return *this;
    }
    bool operator==(const TIndexIterator& o) const { return i_ == o.i_; }
    bool operator!=(const TIndexIterator& o) const { return i_ != o.i_; }

private:
    const Container* items_;
    std::size_t i_;
};

}  // namespace oxr
