#pragma once
// Generic bases of the registries: a holder of one value record, and an owning list of
// objects that remembers the most recently added one.

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

// Keeps one value record (the record of a user, for instance).
template<class R> class TBClass {
public:
    TBClass() = default;
    explicit TBClass(const R &AData)
        : FData(AData)
    {
    }

    const R &Data() const { return FData; }

protected:
    R FData;
};

// Owns its objects; pointers handed out stay valid until the object is removed or the list
// is cleared.
template<class T> class TBListClass {
public:
    int Count() const { return int(FItems.size()); }
    T *Item(int index) const
    {
        return index >= 0 && index < Count() ? FItems[std::size_t(index)].get() : nullptr;
    }
    T *NewObject() const { return FNewObject; }

    T *Add(std::unique_ptr<T> object)
    {
        FItems.push_back(std::move(object));
        FNewObject = FItems.back().get();
        return FNewObject;
    }
    // False when the object is not in the list.
    bool Remove(const T *object)
    {
        const auto it = std::find_if(FItems.begin(), FItems.end(),
                                     [object](const std::unique_ptr<T> &p) { return p.get() == object; });
        if (it == FItems.end())
            return false;
        if (FNewObject == object)
            FNewObject = nullptr;
        FItems.erase(it);
        return true;
    }
    void Clear()
    {
        FItems.clear();
        FNewObject = nullptr;
    }

private:
    std::vector<std::unique_ptr<T>> FItems;
    T *FNewObject = nullptr;
};
