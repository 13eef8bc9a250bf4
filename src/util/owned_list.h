// An ordered list that owns its items, such as the price and the restriction
// rules: the items keep their addresses while the list changes around them.
#pragma once

#include <memory>
#include <vector>

namespace orvane {

template <class T>
class TOwnedList {
  public:
    TOwnedList() = default;
    TOwnedList(const TOwnedList&) = delete;
    TOwnedList& operator=(const TOwnedList&) = delete;

    int Count() const { return int(Items.size()); }
    bool IsEmpty() const { return Items.empty(); }
    // None when out of range.
    T* Item(int index) const {
        return index >= 0 && index < Count() ? Items[size_t(index)].get() : nullptr;
    }
    int IndexOf(const T* item) const {
        for (int i = 0; i < Count(); ++i)
            if (Items[size_t(i)].get() == item) return i;
        return -1;
    }

    // Takes ownership; at the end, or before index when it is in range.
    T* Add(std::unique_ptr<T> item) { return Insert(Count(), std::move(item)); }
    T* Insert(int index, std::unique_ptr<T> item) {
        if (!item) return nullptr;
        T* added = item.get();
        if (index < 0 || index > Count()) index = Count();
        Items.insert(Items.begin() + index, std::move(item));
        return added;
    }
    void Delete(int index) {
        if (index >= 0 && index < Count()) Items.erase(Items.begin() + index);
    }
    // Moves an item to another place (the editors' up and down buttons).
    void Move(int from, int to) {
        if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
        std::unique_ptr<T> item = std::move(Items[size_t(from)]);
        Items.erase(Items.begin() + from);
        Items.insert(Items.begin() + to, std::move(item));
    }
    void Clear() { Items.clear(); }

    typename std::vector<std::unique_ptr<T>>::const_iterator begin() const { return Items.begin(); }
    typename std::vector<std::unique_ptr<T>>::const_iterator end() const { return Items.end(); }

  private:
    std::vector<std::unique_ptr<T>> Items;
};

}  // namespace orvane
