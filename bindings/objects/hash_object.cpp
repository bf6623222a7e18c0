#include "bindings/objects/hash_object.h"

#include <cstring>
#include <new>
#include <string>

#include "hashes/hash_classes.h"
#include "codecs/hex_codec.h"
#include "bindings/common/call_gate.h"
#include "bindings/common/operations.h"
#include "bindings/common/pyref.h"
#include "bindings/objects/heap_type.h"
#include "bindings/objects/inline_storage.h"
#include "bindings/objects/object_classes.h"
#include "bindings/objects/strict_arg.h"

namespace ocelot::objects {
namespace {

// The one function that remakes a hash from its state string; pickles call it.
PyObject* from_state_function = nullptr;

// A hash type's row: its core and its input block, as hashlib reports it;
// the digest size is the core's own.
template <class C, int BlockSize>
struct HashRow {
    using Core = C;
    static constexpr int kDigestSize = static_cast<int>(C::kDigestSize);
    static constexpr int kBlockSize = BlockSize;
};

// One row type per hash row of the table (object_classes.h).
#define OCELOT_HASH_ROW(name, CoreClass, block, Flat) \
    struct name##Row : HashRow<CoreClass, block> { static constexpr const char* kTypeName = "ocelot_crypto." #name; };
#define OCELOT_NO_ROW(...)
OCELOT_OBJECT_CLASSES(OCELOT_NO_ROW, OCELOT_HASH_ROW)
#undef OCELOT_HASH_ROW

PyObject* hex_text(const uint8_t* in, size_t n) {
    PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(2 * n), 127);
    if (!text) return nullptr;
    hex::encode({in, n}, PyUnicode_1BYTE_DATA(text));
    return text;
}

template <class Row>
class HashType {
public:
    using Core = typename Row::Core;
    // The name the algorithm goes by: new() takes it, `name` gives it.
    static constexpr const char* kName = short_name(Row::kTypeName);

    struct Object {
        PyObject_HEAD
        InlineStorage<Core> core;
        gate::Gate gate;
    };

    static inline PyTypeObject* type = nullptr;

    static bool ready(PyObject* module) {
        // Signature line first, read as __text_signature__ (see the cipher types).
        static const std::string doc = std::string(kName) + "(data=b'', *, usedforsecurity=True)\n--\n\nA new " +
                                       kName + " hash that has absorbed data: hashlib's methods, and getstate().";
        static PyType_Slot slots[] = {
            {Py_tp_new, reinterpret_cast<void*>(construct)},
            {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
            {Py_tp_methods, kMethods},
            {Py_tp_getset, kGetters},
            {Py_tp_doc, const_cast<char*>(doc.c_str())},
            {0, nullptr},
        };
        static PyType_Spec spec = {Row::kTypeName, sizeof(Object), 0, Py_TPFLAGS_DEFAULT, slots};
        type = add_heap_type(module, spec);
        if (!type) return false;
        Py_INCREF(type);   // the module holds one reference, make() this one
        return true;
    }

    // A new object that has absorbed `data`; nullptr with the exception set.
    static PyObject* make(const ByteArg& data) {
        PyObject* self = type->tp_alloc(type, 0);
        if (!self) return nullptr;
        Object* o = as_object(self);
        // Long first data is absorbed after the object is made, with the GIL
        // handed back; no other thread knows the object yet.
        const bool large = data.size() >= kGilReleaseMinimum;
        try {
            o->core.construct(large ? ByteView() : data.view());
        } catch (const std::bad_alloc&) {
            // Nothing was built: free the shell without running the destructor.
            type->tp_free(self);
            Py_DECREF(type);
            return PyErr_NoMemory();
        }
        new (&o->gate) gate::Gate();
        if (large) {
            GilReleased released;
            o->core.get().update(data.view());
        }
        return self;
    }

    // A new object resumed from a state string; nullptr with ValueError for a bad one.
    static PyObject* from_state(PyObject* state) {
        ByteArg bytes;
        if (!read_bytes(state, bytes, "from_state", "state")) return nullptr;
        PyRef self = PyRef::steal(make(ByteArg()));
        if (!self) return nullptr;
        PyRef none = PyRef::steal(ops::setstate(core(self.get()), bytes.view()));
        if (!none) return nullptr;
        return self.release();
    }

    static bool is_named(const char* name) { return std::strcmp(name, kName) == 0; }

private:
    static Object* as_object(PyObject* self) { return reinterpret_cast<Object*>(self); }
    static Core& core(PyObject* self) { return as_object(self)->core.get(); }

    static PyObject* construct(PyTypeObject*, PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"data", "usedforsecurity", nullptr};
        PyObject* data = nullptr;
        int usedforsecurity = 1;   // accepted as hashlib accepts it; these digests are for old data anyway
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O$p", const_cast<char**>(keywords), &data,
                                         &usedforsecurity))
            return nullptr;
        ByteArg bytes;
        if (data && !read_bytes(data, bytes, kName, "data")) return nullptr;
        return make(bytes);
    }

    static void dealloc(PyObject* self) {
        // No call is running or waiting: each would hold a reference.
        as_object(self)->core.destroy();
        as_object(self)->gate.~Gate();
        free_instance(self);
    }

    static PyObject* update(PyObject* self, PyObject* data) {
        ByteArg bytes;
        if (!read_bytes(data, bytes, "update", "data")) return nullptr;
        gate::Gate& gate = as_object(self)->gate;
        if (gate.takes_at_once(bytes.size())) [[likely]] {
            core(self).update(bytes.view());
        } else if (!update_waiting_or_released(self, bytes)) {
            return gate::refuse_left_by_fork();
        }
        Py_RETURN_NONE;
    }

    [[gnu::noinline]] static bool update_waiting_or_released(PyObject* self, const ByteArg& bytes) {
        return as_object(self)->gate.run(bytes.size() >= kGilReleaseMinimum, [&] { core(self).update(bytes.view()); });
    }

    // The digest so far into out; its length is the algorithm's. False where wait_until_idle() is.
    static bool digest_into(PyObject* self, uint8_t (&out)[kMaxDigestBytes]) {
        size_t length = 0;
        if (!as_object(self)->gate.wait_until_idle()) return false;
        core(self).digest(out, &length);   // a concrete digest never refuses
        return true;
    }

    static PyObject* digest(PyObject* self, PyObject*) {
        uint8_t d[kMaxDigestBytes];
        if (!digest_into(self, d)) return gate::refuse_left_by_fork();
        return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(d), Core::kDigestSize);
    }

    static PyObject* hexdigest(PyObject* self, PyObject*) {
        uint8_t d[kMaxDigestBytes];
        if (!digest_into(self, d)) return gate::refuse_left_by_fork();
        return hex_text(d, Core::kDigestSize);
    }

    static PyObject* getstate(PyObject* self, PyObject* = nullptr) {
        // Room first: making it may run Python code, which may let another thread's call start.
        PyObject* result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(Core::kStateSize));
        if (!result) return nullptr;
        if (!as_object(self)->gate.wait_until_idle()) {
            Py_DECREF(result);
            return gate::refuse_left_by_fork();
        }
        core(self).getstate(reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(result)));
        return result;
    }

    // Through the state string, which holds the whole running state.
    static PyObject* copy(PyObject* self, PyObject*) {
        PyRef state = PyRef::steal(getstate(self));
        if (!state) return nullptr;
        return from_state(state.get());
    }

    static PyObject* deepcopy(PyObject* self, PyObject*) { return copy(self, nullptr); }

    static PyObject* reduce(PyObject* self, PyObject*) {
        PyRef state = PyRef::steal(getstate(self));
        if (!state) return nullptr;
        return Py_BuildValue("O(sO)", from_state_function, kName, state.get());
    }

    static PyObject* get_name(PyObject*, void*) { return PyUnicode_FromString(kName); }
    static PyObject* get_digest_size(PyObject*, void*) { return PyLong_FromLong(Row::kDigestSize); }
    static PyObject* get_block_size(PyObject*, void*) { return PyLong_FromLong(Row::kBlockSize); }

    static inline PyMethodDef kMethods[] = {
        {"update", update, METH_O, "update($self, data, /)\n--\n\nAbsorb the bytes of data."},
        {"digest", digest, METH_NOARGS, "digest($self, /)\n--\n\nThe digest so far; the hash goes on."},
        {"hexdigest", hexdigest, METH_NOARGS, "hexdigest($self, /)\n--\n\nThe digest so far as lower-case hex."},
        {"copy", copy, METH_NOARGS, "copy($self, /)\n--\n\nAn independent hash in the same state."},
        {"getstate", getstate, METH_NOARGS,
         "getstate($self, /)\n--\n\nThe state string: the whole running state as fixed-layout bytes."},
        {"__copy__", copy, METH_NOARGS, nullptr},
        {"__deepcopy__", deepcopy, METH_O, nullptr},
        {"__reduce__", reduce, METH_NOARGS, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };

    static inline PyGetSetDef kGetters[] = {
        {"name", get_name, nullptr, "The algorithm's name, as new() takes it.", nullptr},
        {"digest_size", get_digest_size, nullptr, "Bytes in the digest.", nullptr},
        {"block_size", get_block_size, nullptr, "Bytes in the algorithm's input block.", nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
};


template <class... Rows>
struct HashTable {
    static bool ready(PyObject* module) { return (HashType<Rows>::ready(module) && ...); }

    // name: the caller's name in lower case, whose text is exactly the
    // name_length bytes at name (none of them a NUL, or no row matches).
    static PyObject* from_state(PyObject* given, const char* name, Py_ssize_t name_length, PyObject* state) {
        PyObject* result = nullptr;
        const bool whole = std::strlen(name) == static_cast<size_t>(name_length);
        bool found = whole && ((HashType<Rows>::is_named(name) ? (result = HashType<Rows>::from_state(state), true)
                                                                : false) ||
                               ...);
        if (!found) PyErr_Format(PyExc_ValueError, "unsupported hash type %U", given);
        return result;
    }
};

// The table's hash rows as HashTable's arguments: each row gives ", <row>",
// after a leading void that HashTableOf drops.
template <class... Rows>
struct HashTableOf;
template <class... Rows>
struct HashTableOf<void, Rows...> {
    using type = HashTable<Rows...>;
};
#define OCELOT_HASH_ROW_TYPE(name, ...) , name##Row
using AllHashes = HashTableOf<void OCELOT_OBJECT_CLASSES(OCELOT_NO_ROW, OCELOT_HASH_ROW_TYPE)>::type;
#undef OCELOT_HASH_ROW_TYPE

PyObject* from_state(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) {
        PyErr_Format(PyExc_TypeError, "from_state() takes exactly 2 arguments (%zd given)", nargs);
        return nullptr;
    }
    if (!PyUnicode_Check(args[0])) {
        PyErr_Format(PyExc_TypeError, "from_state() argument 'name' must be str, not %.50s",
                     Py_TYPE(args[0])->tp_name);
        return nullptr;
    }
    PyRef lower = PyRef::steal(PyObject_CallMethod(args[0], "lower", nullptr));
    if (!lower) return nullptr;
    Py_ssize_t length = 0;
    const char* name = PyUnicode_AsUTF8AndSize(lower.get(), &length);
    if (!name) {   // a lone surrogate: no algorithm's name, as new() finds too
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "unsupported hash type %U", args[0]);
        return nullptr;
    }
    return AllHashes::from_state(args[0], name, length, args[1]);
}

PyMethodDef kFromState = {
    "from_state", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(from_state)), METH_FASTCALL,
    "from_state(name, state, /)\n--\n\nA hash of the named algorithm that goes on from a state string."};

}  // namespace

bool add_hash_types(PyObject* module, const char* public_module) {
    if (!AllHashes::ready(module)) return false;
    PyRef owner = PyRef::steal(PyUnicode_FromString(public_module));
    if (!owner) return false;
    PyObject* function = PyCFunction_NewEx(&kFromState, nullptr, owner.get());
    if (!function) return false;
    if (PyModule_AddObject(module, "from_state", function) < 0) {
        Py_DECREF(function);
        return false;
    }
    from_state_function = function;   // the module holds it for the life of the process
    return true;
}

}  // namespace ocelot::objects
