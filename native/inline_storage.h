// Room for one C++ object inside a Python object's memory. The Python type
// constructs it in place after the Python object exists and destroys it at
// close() or deallocation, whichever comes first.
#pragma once
#include <new>
#include <utility>

namespace ocelot::objects {

template <class T>
class InlineStorage {
public:
    template <class... Args>
    T& construct(Args&&... args) {
        return *new (bytes_) T(std::forward<Args>(args)...);
    }
    void destroy() noexcept { get().~T(); }
    T& get() noexcept { return *std::launder(reinterpret_cast<T*>(bytes_)); }

private:
    alignas(T) unsigned char bytes_[sizeof(T)];
};

}  // namespace ocelot::objects
