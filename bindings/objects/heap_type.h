// What every type of _native does to come into being (made from its spec
// and added to the module under its short name) and to let an instance go.
#pragma once
#include <cstring>

#include "bindings/common/python.h"

namespace ocelot::objects {

// The name a type is added to _native under: what follows the last dot of
// its dotted name.
constexpr const char* short_name(const char* dotted) {
    const char* last = dotted;
    for (const char* p = dotted; *p; ++p)
        if (*p == '.') last = p + 1;
    return last;
}

// The type made from spec, added to the module, which holds the one
// reference: borrowed, or nullptr with the exception set.
inline PyTypeObject* add_heap_type(PyObject* module, PyType_Spec& spec) {
    PyObject* type = PyType_FromSpec(&spec);
    if (!type) return nullptr;
#if PY_VERSION_HEX < 0x030A0000 && !defined(Py_LIMITED_API)
    // 3.9 keeps a spec's help text without its signature line, so the type
    // would have no __text_signature__ (3.10 and later keep the whole text);
    // the whole text goes back in, __doc__ (set from the shortened one) stays.
    for (PyType_Slot* slot = spec.slots; slot->slot; ++slot) {
        if (slot->slot != Py_tp_doc || !slot->pfunc) continue;
        const char* whole = static_cast<const char*>(slot->pfunc);
        size_t size = std::strlen(whole) + 1;
        char* copy = static_cast<char*>(PyObject_Malloc(size));
        if (!copy) {
            Py_DECREF(type);
            PyErr_NoMemory();
            return nullptr;
        }
        std::memcpy(copy, whole, size);
        PyTypeObject* as_type = reinterpret_cast<PyTypeObject*>(type);
        PyObject_Free(const_cast<char*>(as_type->tp_doc));
        as_type->tp_doc = copy;
    }
#endif
    if (PyModule_AddObject(module, short_name(spec.name), type) < 0) {
        Py_DECREF(type);
        return nullptr;
    }
    return reinterpret_cast<PyTypeObject*>(type);
}

// Frees an instance whose own parts are already gone, and drops the
// reference to its type that every instance of a heap type holds.
inline void free_instance(PyObject* self) {
    PyTypeObject* own_type = Py_TYPE(self);
    own_type->tp_free(self);
    Py_DECREF(own_type);
}

}  // namespace ocelot::objects
