// The five wrapper patterns, written once. Every module function is one of
// them, instantiated with its Wrapper (format text and the class its handle
// must name), the class it works on and the class operation it calls.
//
// A handle is accepted only when its text passes the registry's check AND
// the live record holds an object of an accepted class at that address.
#pragma once
#include <cstring>
#include <functional>
#include <cstdint>
#include <new>
#include <type_traits>

#include "bindings/flat/accepted_handles.h"
#include "bindings/flat/arena.h"
#include "bindings/common/byte_arg.h"
#include "bindings/common/call_gate.h"
#include "bindings/flat/class_id.h"
#include "bindings/flat/class_types.h"
#include "bindings/common/gil_release.h"
#include "bindings/flat/key_strings.h"
#include "bindings/flat/live.h"
#include "bindings/common/operations.h"
#include "bindings/common/python.h"
#include "bindings/flat/registry.h"

namespace ocelot::wrap {

struct Wrapper {
    const char* format;        // "sO:RC2Cipher_encrypt": argument letters, colon, name
    ClassId cls;               // the class the handle must name (or the class constructed)
    const char* name;
    int arity;
    const char* handle_type;
    size_t handle_type_length;

    constexpr Wrapper(const char* fmt, ClassId c)
        : format(fmt), cls(c), name(after_colon(fmt)), arity(letters(fmt)),
          handle_type(info(c).handle_type), handle_type_length(text_length(info(c).handle_type)) {}
    // A free function takes no handle.
    explicit constexpr Wrapper(const char* fmt)
        : format(fmt), cls(ClassId::Count), name(after_colon(fmt)), arity(letters(fmt)), handle_type(""),
          handle_type_length(0) {}

private:
    static constexpr int letters(const char* f) {
        int n = 0;
        while (f[n] != ':') ++n;
        return n;
    }
    static constexpr const char* after_colon(const char* f) { return f + letters(f) + 1; }
    static constexpr size_t text_length(const char* s) {
        size_t n = 0;
        while (s[n]) ++n;
        return n;
    }
};

// ---- pieces every pattern shares -------------------------------------------------------------

inline PyObject* handle_error(const Wrapper& w) {
    PyErr_Format(PyExc_TypeError, "Type error in argument 1 of %s. Expected %s.", w.name, w.handle_type);
    return nullptr;
}

inline bool arity_ok(const Wrapper& w, Py_ssize_t given) {
    if (given == w.arity) return true;
    PyErr_Format(PyExc_TypeError, "%.150s() takes exactly %d argument%s (%zd given)", w.name, w.arity,
                 w.arity == 1 ? "" : "s", given);
    return false;
}

inline bool is_live(const void* address, ClassId expected) {
    ClassId actual;
    return live::find(address, &actual) && derives_from(actual, expected);
}

// Handles arrive as bytes or as an ASCII str with the same text.
inline bool handle_text(PyObject* arg, const Wrapper& w, const char** text, size_t* length) {
    if (PyBytes_Check(arg)) {
        *text = PyBytes_AS_STRING(arg);
        *length = static_cast<size_t>(PyBytes_GET_SIZE(arg));
        return true;
    }
    if (PyUnicode_Check(arg)) {
        if (PyUnicode_IS_ASCII(arg)) {
            *text = static_cast<const char*>(PyUnicode_DATA(arg));
            *length = static_cast<size_t>(PyUnicode_GET_LENGTH(arg));
        } else {
            *text = "";   // no handle text holds anything but ASCII
            *length = 0;
        }
        return true;
    }
    if (PyObject* type_name = ocelot_type_name(arg)) {
        PyErr_Format(PyExc_TypeError, "%.150s() argument 1 must be str or bytes, not %.50U", w.name, type_name);
        Py_DECREF(type_name);
    }
    return false;
}

// What a handle is resolved for: an operation on its object, or its delete,
// which also takes the null handle as "none" and leaves nothing remembered.
enum class Use { Operate, Delete };

// The whole check, for any handle object not remembered as accepted.
[[gnu::always_inline]] inline bool resolve_text(PyObject* arg, const Wrapper& w, void** object, Use use) {
    const char* text;
    size_t length;
    void* address = nullptr;
    int tag;
    if (!handle_text(arg, w, &text, &length)) return false;
    if (!registry::check_handle(text, length, w.handle_type, w.handle_type_length, &address, &tag))
        return handle_error(w), false;
    if (!address) {
        if (use != Use::Delete) return handle_error(w), false;
        *object = nullptr;
        return true;
    }
    // Each class equivalent is registered with the id of the class it names;
    // a type that matched none is the expected class itself. The object must
    // really be of the named class: an MD5 object's address written as
    // "_SHAHash_p" passes the text check of every function that takes a hash.
    ClassId named = tag < 0 ? w.cls : class_at(static_cast<size_t>(tag));
    ClassId actual;
    if (!live::find(address, &actual) || !derives_from(actual, w.cls) || !derives_from(actual, named))
        return handle_error(w), false;
    if (use == Use::Operate) accepted_handles.remember(arg, address, named, live::changes());
    *object = address;
    return true;
}

// The object a handle argument names; false with the exception set. The null
// handle (or address 0) is an object only for a delete, as "none".
// Always inlined: the remembered handle's path is most of a small call.
[[gnu::always_inline]] inline bool resolve(PyObject* arg, const Wrapper& w, void** object, Use use = Use::Operate) {
    // A handle's text names a class, and is accepted wherever that class or
    // one of its ancestors is expected; elsewhere the whole check refuses it.
    // While the live record has seen no removal, an object found live is
    // live still, and its record need not be read again.
    AcceptedHandles::Entry* known = accepted_handles.find(arg);
    if (known && derives_from(known->named, w.cls)) {
        if (known->live_at != live::changes()) {
            if (!is_live(known->address, w.cls)) {
                accepted_handles.forget(arg);   // deleted through another handle object: nothing to keep
                return handle_error(w), false;
            }
            known->live_at = live::changes();
        }
        *object = known->address;
        return true;
    }
    return resolve_text(arg, w, object, use);
}

template <class T>
T& object_at(void* address) {
    return *static_cast<T*>(static_cast<typename T::Root*>(address));
}

// ---- calls on an object that another thread's call is working on ------------------------------

// Every object's gate (bindings/common/call_gate.h) sits in its arena storage just
// before the object, which starts at its handle's address: the same distance
// from the address for every class, so that a call reaches the gate through
// a handle of any class the object may stand for.
inline constexpr size_t kGateRoom = (sizeof(gate::Gate) + arena::kAlignment - 1) / arena::kAlignment * arena::kAlignment;

inline gate::Gate& gate_at(void* address) {
    return *std::launder(reinterpret_cast<gate::Gate*>(static_cast<char*>(address) - kGateRoom));
}

// Destroys the object at address as its own class and gives its storage,
// gate and all, back.
template <class T>
void free_object(void* address, uint32_t size) noexcept {
    T& object = object_at<T>(address);
    auto* start = static_cast<char*>(dynamic_cast<void*>(&object));   // where the object of its own class starts
    object.~T();                                                        // virtual: the object's own class's destructor
    arena::release(start - kGateRoom, size);
}

// A large encrypt, decrypt or update gives the interpreter's lock up while the
// core works, with its object's gate busy for that time. The result object
// and every argument were made and taken before, and the arguments are held
// until the wrapper returns: a bytearray cannot be resized under the core (its
// holder gets BufferError) and a str's UTF-8 copy lives on. A delete
// meanwhile leaves the freeing to this call, once the lock is back.
struct ReleaseForLarge {
    template <class T, class F>
    static void run(T& object, size_t bytes, F&& work) {
        if (bytes < kGilReleaseMinimum) {
            work();
            return;
        }
        void* address = const_cast<typename T::Root*>(static_cast<const typename T::Root*>(&object));
        gate_at(address).run_released(work, [address](uint32_t size) { free_object<T>(address, size); });
    }
};

// An object a fork left in the middle of a call leaves the child's live
// record, and its handles are refused from then on, as a deleted object's are.
[[gnu::noinline, gnu::cold]] inline bool refuse_left_by_fork(PyObject* handle, void* address, const Wrapper& w) {
    accepted_handles.forget(handle);
    live::remove(address);
    return handle_error(w), false;
}

// Once woken, the waiter looks the object up again in the live record before
// it reads the gate: a delete meanwhile takes the object out of the record at
// once, and the busy call frees it as it leaves.
[[gnu::noinline]] inline bool wait_while_busy(PyObject* handle, void* address, const Wrapper& w) {
    switch (gate::wait_while_busy([&] { return is_live(address, w.cls) ? &gate_at(address) : nullptr; })) {
    case gate::Waited::Idle: return true;
    case gate::Waited::LeftByFork: return refuse_left_by_fork(handle, address, w);
    case gate::Waited::Gone: break;
    }
    return handle_error(w), false;   // deleted meanwhile: refused as any deleted object's handle is
}

// Every call on an object waits, with the lock given up, while another
// thread's call works on that object, so that calls on one object run one
// after another. When the object is idle, which is nearly always, that is one
// load. Called after the last step that may run Python code, so that nothing
// can start on the object between this check and the operation.
[[gnu::always_inline]] inline bool wait_until_idle(PyObject* handle, void* address, const Wrapper& w) {
    return gate_at(address).idle() || wait_while_busy(handle, address, w);
}

// The exception guard: whatever the class code throws becomes a Python
// failure, keeping the exception the class set where it set one.
template <class F>
PyObject* guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        if (!PyErr_Occurred()) PyErr_NoMemory();
    } catch (...) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "unhandled C++ exception occurred");
    }
    return nullptr;
}

// Objects live in the arena, whose addresses are never given out twice, so
// that a handle kept after its delete can never name a later object.
template <class T>
struct ArenaOwner {
    T* object;
    ~ArenaOwner() {
        if (!object) return;
        object->~T();
        arena::release(reinterpret_cast<char*>(object) - kGateRoom, kGateRoom + sizeof(T));
    }
};

// A new object becomes a handle only once it is recorded as live; on any
// failure the object is destroyed and nothing remains. The class's rules for
// its arguments run first, so that a refusal is raised as such and no object
// is ever made from arguments it would refuse.
template <class T, class... Args>
PyObject* adopt_new(const Args&... args) {
    if (!ops::admitted<T>(args...)) return nullptr;
    // The type made: the class itself, or the class with its key string beside it.
    using Made = std::conditional_t<kKeepsKeyString<T>, KeepsKeyString<T>, T>;
    static_assert(alignof(Made) <= arena::kAlignment && sizeof(Made) <= UINT32_MAX);
    constexpr size_t size = kGateRoom + sizeof(Made);
    static_assert(size <= UINT32_MAX);
    auto* storage = static_cast<char*>(arena::allocate(size));
    if (!storage) return PyErr_NoMemory();
    new (storage) gate::Gate;
    Made* made = nullptr;
    if (!guarded([&]() -> PyObject* {
            if constexpr (kKeepsKeyString<T>) made = new (storage + kGateRoom) Made(args...);
            else made = new (storage + kGateRoom) Made(ops::core_arg(args)...);
            return Py_None;
        })) {
        arena::release(storage, size);
        return nullptr;
    }
    ArenaOwner<Made> owner{made};
    const typename T::Root* root = made;
    // Calls find the gate kGateRoom bytes before the handle's address, so the
    // root must start the object, as a polymorphic chain of single bases has
    // it; the compiler knows the distance, and the test costs nothing.
    if (static_cast<const void*>(root) != static_cast<const void*>(made)) {
        PyErr_SetString(PyExc_SystemError, "an object's root class does not start it");
        return nullptr;
    }
    char text[registry::kHandleBuffer];
    size_t length = registry::format_handle(root, info(class_of<T>).handle_type, text);
    PyObject* handle = PyBytes_FromStringAndSize(text, static_cast<Py_ssize_t>(length));
    if (!handle) return nullptr;
    if (!live::add(root, class_of<T>, static_cast<uint32_t>(size))) {
        Py_DECREF(handle);
        return PyErr_NoMemory();
    }
    owner.object = nullptr;
    return handle;
}

// ---- the five patterns ----------------------------------------------------------------------

// The argument letters a constructor of T takes: a key ("O"), then a mode
// ("i"), an IV ("O") and a round count ("i"), as far as T's constructor goes.
template <class T>
constexpr const char* constructor_letters() {
    if constexpr (std::is_constructible_v<T, ByteView>) return "O";
    else if constexpr (std::is_constructible_v<T, ByteView, int>) return "Oi";
    else if constexpr (std::is_constructible_v<T, ByteView, int, ByteView>) return "OiO";
    else if constexpr (std::is_constructible_v<T, ByteView, int, ByteView, int>) return "OiOi";
    else return "";
}

// True when `text` is `first` followed by `second`, up to its NUL or a colon.
constexpr bool spells(const char* text, const char* first, const char* second = "") {
    for (; *first; ++first, ++text)
        if (*text != *first) return false;
    for (; *second; ++second, ++text)
        if (*text != *second) return false;
    return *text == '\0' || *text == ':';
}

// Every pattern checks the handle against W's class and then uses the object
// as a T, so the two must be one class: a base class in W would let a
// sibling's handle through to T's operations.
template <const Wrapper& W, class T>
inline constexpr bool kChecksItsOwnClass = W.cls == class_of<T>;

// Constructor: "O" (hashes), "Oi", "OiO" or "OiOi" (ciphers), parsed by the interpreter.
template <const Wrapper& W, class T>
PyObject* construct(PyObject*, PyObject* args) {
    static_assert(kChecksItsOwnClass<W, T>, "the handle is checked for the class used");
    static_assert(spells(W.format, constructor_letters<T>()), "the format's letters are the constructor's arguments");
    static_assert(spells(W.name, "new_", info(W.cls).name), "a constructor is called new_<Class>");
    PyObject* first = nullptr;
    PyObject* third = nullptr;
    int mode = 0, rounds = 0;
    ByteArg key, iv;
    // The format is the constructor's, so its letters say which arguments there are.
    if constexpr (W.arity == 1) {
        if (!PyArg_ParseTuple(args, W.format, &first) || !key.convert(first)) return nullptr;
        return adopt_new<T>(key);
    } else if constexpr (W.arity == 2) {
        if (!PyArg_ParseTuple(args, W.format, &first, &mode) || !key.convert(first)) return nullptr;
        return adopt_new<T>(key, mode);
    } else if constexpr (W.arity == 3) {
        if (!PyArg_ParseTuple(args, W.format, &first, &mode, &third) || !key.convert(first) || !iv.convert(third))
            return nullptr;
        return adopt_new<T>(key, mode, iv);
    } else {
        if (!PyArg_ParseTuple(args, W.format, &first, &mode, &third, &rounds) || !key.convert(first) ||
            !iv.convert(third))
            return nullptr;
        return adopt_new<T>(key, mode, iv, rounds);
    }
}

// Delete: "s". Destroys the object as its own class; "NULL" deletes nothing.
// An object that another thread's call is working on leaves the live record
// at once, so its handle is refused from now on, and is freed by that call
// when it ends: the delete never waits. One that a fork left in the middle of
// a call is refused, as it is everywhere in the child.
template <const Wrapper& W, class T>
PyObject* destroy(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    static_assert(kChecksItsOwnClass<W, T>, "the handle is checked for the class used");
    void* address;
    if (!arity_ok(W, nargs) || !resolve(args[0], W, &address, Use::Delete)) return nullptr;
    if (address) {
        gate::Gate& gate = gate_at(address);
        if (gate.left_by_fork()) [[unlikely]] return refuse_left_by_fork(args[0], address, W), nullptr;
        accepted_handles.forget(args[0]);
        uint32_t size = live::remove(address);
        if (gate.idle()) free_object<T>(address, size);
        else gate.free_when_done(size);
    }
    Py_RETURN_NONE;
}

// ---- the small call's own path ----------------------------------------------------------------

// Most calls are small and repeat a handle just used: a remembered handle
// object whose object was seen live since the last removal from the live
// record, exact bytes data too short to give the lock up for, and an idle
// gate. Such a call is taken here with the few loads that prove all
// that, and nothing else: no conversion, no reference taken, nothing to give
// back, so the compiler keeps it free of the general path's registers and
// stack. Anything else falls through to the general path, which checks it
// all from the start. Each test below is one the general path would pass
// the same way.

// True when a remembered handle's named class is accepted where `expected`
// is: where no class derives from `expected`, only that class itself, which
// is one compare instead of a table read.
template <ClassId Expected>
[[gnu::always_inline]] inline bool names_accepted(ClassId named) {
    if constexpr (!has_descendants(Expected)) return named == Expected;
    else return derives_from(named, Expected);
}

// The object a remembered handle names, when the handle may be used without
// the general path; else nullptr, with nothing set.
template <const Wrapper& W>
[[gnu::always_inline]] inline void* known_idle_object(PyObject* handle) {
    AcceptedHandles::Entry* known = accepted_handles.find(handle);
    if (!known || !names_accepted<W.cls>(known->named) || known->live_at != live::changes() ||
        !gate_at(known->address).idle())
        return nullptr;
    return known->address;
}

// The data of a small call: exact bytes (which converts running no Python
// code) shorter than a call that gives the lock up.
[[gnu::always_inline]] inline bool is_small_exact_bytes(PyObject* data) {
    return PyBytes_CheckExact(data) && static_cast<size_t>(PyBytes_GET_SIZE(data)) < kGilReleaseMinimum;
}

// Data operation: "sO". The data argument is converted only after the handle passed.
template <const Wrapper& W, class T, auto Op>
[[gnu::noinline]] PyObject* data_operation_general(PyObject* const* args, Py_ssize_t nargs) {
    void* address;
    if (!arity_ok(W, nargs) || !resolve(args[0], W, &address)) return nullptr;
    ByteArg data;
    if (!data.convert(args[1])) return nullptr;
    // A __str__ or a Python-level __buffer__ may have deleted the object the handle named.
    if (data.may_have_run_python() && !is_live(address, W.cls)) return handle_error(W);
    if (!wait_until_idle(args[0], address, W)) return nullptr;
    return guarded([&] { return std::invoke(Op, object_at<T>(address), data.view()); });
}

// A hash's data operation takes the short path. A cipher's does not: its
// block work is most of the call, and there the short path measured faster
// for some ciphers and slower for others, in fewer instructions: an effect of where the code and stack fall, which a
// later change could turn either way (docs/performance.md, "Lane counts and
// thresholds").
template <class T>
inline constexpr bool kDataTakesTheShortPath = std::is_base_of_v<Hash, T>;

template <const Wrapper& W, class T, auto Op>
PyObject* data_operation(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    static_assert(kChecksItsOwnClass<W, T>, "the handle is checked for the class used");
    if (kDataTakesTheShortPath<T> && nargs == 2 && is_small_exact_bytes(args[1])) {
        if (void* address = known_idle_object<W>(args[0])) {
            // Read through the caller's reference: nothing here runs Python
            // code, and the caller holds its arguments for the whole call.
            ByteView data{reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(args[1])),
                          static_cast<size_t>(PyBytes_GET_SIZE(args[1]))};
            return guarded([&] { return std::invoke(Op, object_at<T>(address), data); });
        }
    }
    return data_operation_general<W, T, Op>(args, nargs);
}

// Plain operation: "s". It keeps the one path: a digest's own work is most
// of its call, and the short path saved it nothing measurable.
template <const Wrapper& W, class T, auto Op>
PyObject* plain_operation(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    static_assert(kChecksItsOwnClass<W, T>, "the handle is checked for the class used");
    void* address;
    if (!arity_ok(W, nargs) || !resolve(args[0], W, &address) || !wait_until_idle(args[0], address, W)) return nullptr;
    return guarded([&] { return std::invoke(Op, object_at<T>(address)); });
}

// Free function: "O", the object passed on as it is.
template <const Wrapper& W, PyObject* (*F)(PyObject*)>
PyObject* free_function(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity_ok(W, nargs)) return nullptr;
    return guarded([&] { return F(args[0]); });
}

}  // namespace ocelot::wrap
