#include "bindings/common/refusals.h"

namespace ocelot {
namespace {

PyObject* set(PyObject* type, const char* message) {
    PyErr_SetString(type, message);
    return nullptr;
}

inline PyObject* exception_for(RefusalKind kind) {
    switch (kind) {
    case RefusalKind::BadValue: return PyExc_ValueError;
    case RefusalKind::BadType: return PyExc_TypeError;
    case RefusalKind::Overflow: return PyExc_OverflowError;
    case RefusalKind::Unsupported: break;
    }
    return PyExc_SystemError;
}

}  // namespace

PyObject* raise(CipherRefusal refusal) {
    switch (refusal) {
#define OCELOT_REFUSAL_CASE(name, kind, words) \
    case CipherRefusal::name: return set(exception_for(RefusalKind::kind), words);
        OCELOT_CIPHER_REFUSALS(OCELOT_REFUSAL_CASE)
#undef OCELOT_REFUSAL_CASE
    case CipherRefusal::None: break;
    }
    return set(PyExc_SystemError, "a cipher call was refused for no rule");
}

PyObject* raise(DigestRefusal refusal) {
    switch (refusal) {
    case DigestRefusal::NotSupported: return set(PyExc_SystemError, "not supported");
    case DigestRefusal::WrongState: return set(PyExc_ValueError, "wrong state string");
    case DigestRefusal::None: break;
    }
    return set(PyExc_SystemError, "a digest call was refused for no rule");
}

PyObject* raise(hex::HexRefusal refusal) {
    switch (refusal) {
    case hex::HexRefusal::OddLength: return set(PyExc_TypeError, "need 2-digit hex string argument");
    case hex::HexRefusal::NotHex: return set(PyExc_ValueError, "argument contains non-hex characters");
    case hex::HexRefusal::None: break;
    }
    return set(PyExc_SystemError, "a hex conversion was refused for no rule");
}

}  // namespace ocelot
