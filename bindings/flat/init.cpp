// Module start: the function table with its help texts, the constants in
// their published order and the version, then the type registrations, so
// the registry is whole before any call.
#include <new>

#include "ciphers/engine/cipher.h"
#include "bindings/common/call_gate.h"
#include "bindings/flat/class_id.h"
#include "bindings/flat/docstrings.h"
#include "bindings/flat/function_table.h"
#include "bindings/common/python.h"
#include "bindings/flat/registrations.h"

namespace ocelot {
namespace {

struct Constant {
    const char* name;
    long value;
};

// The modes and the block size, then each class's sizes in the class table's
// order. A cipher with a fixed key length has always listed its key size
// before its block size; every other cipher lists the block size first.
#define OCELOT_CIPHER_SIZES(Class, Parent, block, key, ...)                                \
    {key ? #Class "_keysize" : #Class "_blocksize", key ? key : block},                   \
    {key ? #Class "_blocksize" : #Class "_keysize", key ? block : key},
#define OCELOT_HASH_SIZE(Class, Parent, digest, ...) {#Class "_digestsize", digest},
const Constant kConstants[] = {
    {"ECB", ECB}, {"CBC", CBC}, {"CFB", CFB}, {"BLOCK_SIZE", info(ClassId::BlockCipher).blocksize},
    OCELOT_CLASSES(OCELOT_CIPHER_SIZES, OCELOT_HASH_SIZE)
};
#undef OCELOT_CIPHER_SIZES
#undef OCELOT_HASH_SIZE

PyModuleDef kModule = {PyModuleDef_HEAD_INIT, "Ocelot", kModuleDoc, -1, kFunctionTable,
                       nullptr, nullptr, nullptr, nullptr};

bool registered = false;   // a second interpreter start in one process finds the registry filled

}  // namespace
}  // namespace ocelot

PyMODINIT_FUNC PyInit_Ocelot() {
    using namespace ocelot;
    attach_docstrings(kFunctionTable);
    PyObject* module = PyModule_Create(&kModule);
    if (!module) return nullptr;
    for (const Constant& c : kConstants) {
        if (PyModule_AddIntConstant(module, c.name, c.value) < 0) {
            Py_DECREF(module);
            return nullptr;
        }
    }
    if (PyModule_AddStringConstant(module, "__version__", OCELOT_VERSION) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    if (!registered) {
        if (!gate::watch_forks()) {
            Py_DECREF(module);
            return PyErr_NoMemory();
        }
        try {
            register_types();
        } catch (const std::bad_alloc&) {
            Py_DECREF(module);
            return PyErr_NoMemory();
        }
        registered = true;
    }
    return module;
}
