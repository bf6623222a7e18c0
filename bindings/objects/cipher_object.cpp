#include "bindings/objects/cipher_object.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "bindings/objects/object_classes.h"
#include "bindings/common/call_gate.h"
#include "bindings/common/operations.h"
#include "bindings/common/pyref.h"
#include "bindings/common/refusals.h"
#include "bindings/common/result_memory.h"
#include "bindings/objects/cipher_modes.h"
#include "bindings/objects/heap_type.h"
#include "bindings/objects/inline_storage.h"
#include "bindings/objects/strict_arg.h"

namespace ocelot::objects {
namespace {

// A core block cipher with its chaining block in view, for the IV attribute,
// and what the object layer's modes keep beside it: OpenPGP's prefix, which
// the first encrypt puts in front, and its IV; CTR's nonce.
template <class Core>
class Chained : public Core {
public:
    using Core::Core;
    const uint8_t* chaining_block() const noexcept { return this->chain_.iv; }

    void start(int mode, const ModeArguments& extra, const ByteArg& iv) {
        if (!ModeArguments::needs_start(mode, extra.segment_bits)) return;
        this->start_mode({mode, extra.segment_bits, extra.iv_for_start(mode, iv), kBlockBytes - extra.nonce.size()},
                         prefix, openpgp_iv);
        prefix_pending = mode == OPENPGP;
        nonce_size = extra.nonce.size();
        if (nonce_size) std::memcpy(nonce, extra.nonce.data(), nonce_size);
    }

    uint8_t prefix[modes::OpenPgp::kPrefixBytes] = {};
    uint8_t openpgp_iv[kBlockBytes] = {};
    uint8_t nonce[kBlockBytes] = {};
    size_t nonce_size = 0;
    bool prefix_pending = false;
};

// The keys of a block cipher's constructor: new(key, mode, IV=None).
struct BlockArguments {
#define OCELOT_MODES_DOC                                                                                        \
    "mode is MODE_ECB, MODE_CBC, MODE_CFB, MODE_OFB, MODE_CTR or MODE_OPENPGP. CBC, CFB and OFB take an "      \
    "8-byte IV (iv is the same; OFB makes a random one if none is given); CFB takes segment_size, 1, 8 or 64 " \
    "bits (default 64, where the usual Python cipher library's default is 8); CTR takes nonce (0 to 7 bytes, " \
    "needed) and initial_value (int or bytes, default 0); OpenPGP takes an 8-byte IV to encrypt (default "    \
    "random; the first ciphertext starts with the 10-byte encrypted IV) or that 10-byte prefix to decrypt."
    static constexpr const char* kSignature =
        "(key, mode, IV=None, *, iv=None, segment_size=64, nonce=None, initial_value=None)";
    static constexpr const char* kDoc = "A cipher object; " OCELOT_MODES_DOC;
    ByteArg key;
    ByteArg iv;
    int mode = 0;
    ModeArguments extra;

    bool parse(PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"key", "mode", "IV", "iv", "segment_size", "nonce", "initial_value", nullptr};
        PyObject* key_object = nullptr;
        PyObject* mode_object = nullptr;
        PyObject* iv_object = Py_None;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|O$OOOO:new", const_cast<char**>(keywords), &key_object,
                                         &mode_object, &iv_object, &extra.iv_alias, &extra.segment_object,
                                         &extra.nonce_object, &extra.initial_object))
            return false;
        return read_int(mode_object, mode, "new", "mode") && read_key_and_iv(key_object, iv_object);
    }

    bool read_key_and_iv(PyObject* key_object, PyObject* iv_object) {
        if (!read_bytes(key_object, key, "new", "key")) return false;
        // No IV is an empty one: ECB never reads it, CBC and CFB refuse it.
        return extra.read(mode, iv_object, iv);
    }

    // ECB, CBC, CFB and modes that do not exist are judged by the core's
    // rules, the flat module's; the others had their arguments checked in
    // read, and the core judges the key alone.
    int core_mode() const { return mode == OFB || mode == CTR || mode == OPENPGP ? static_cast<int>(ECB) : mode; }
    const ByteArg& core_iv() const { return core_mode() == mode ? iv : no_iv; }
    ByteArg no_iv;

    template <class Core>
    bool admitted() const { return ops::admitted<Core>(key, core_mode(), core_iv()); }
    template <class Core>
    void build(InlineStorage<Core>& at) { at.construct(key.view(), core_mode(), core_iv().view()).start(mode, extra, iv); }
};

// RC5 adds rounds=12; only the three round counts RC5-32 is used with are taken.
struct Rc5Arguments : BlockArguments {
    static constexpr const char* kSignature =
        "(key, mode, IV=None, rounds=12, *, iv=None, segment_size=64, nonce=None, initial_value=None)";
    static constexpr const char* kDoc = "An RC5-32 cipher object; rounds is 8, 12 or 16; " OCELOT_MODES_DOC;
    int rounds = 12;

    bool parse(PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"key",          "mode",  "IV",           "rounds", "iv",
                                         "segment_size", "nonce", "initial_value", nullptr};
        PyObject* key_object = nullptr;
        PyObject* mode_object = nullptr;
        PyObject* iv_object = Py_None;
        PyObject* rounds_object = nullptr;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|OO$OOOO:new", const_cast<char**>(keywords), &key_object,
                                         &mode_object, &iv_object, &rounds_object, &extra.iv_alias,
                                         &extra.segment_object, &extra.nonce_object, &extra.initial_object))
            return false;
        if (!read_int(mode_object, mode, "new", "mode")) return false;
        if (rounds_object && !read_int(rounds_object, rounds, "new", "rounds")) return false;
        if (rounds != 8 && rounds != 12 && rounds != 16) {
            PyErr_SetString(PyExc_ValueError, "rounds must be 8, 12 or 16");
            return false;
        }
        return read_key_and_iv(key_object, iv_object);
    }

    template <class Core>
    bool admitted() const { return ops::admitted<Core>(key, core_mode(), core_iv(), rounds); }
    template <class Core>
    void build(InlineStorage<Core>& at) {
        at.construct(key.view(), core_mode(), core_iv().view(), rounds).start(mode, extra, iv);
    }
};

// RC2 adds effective_keylen=1024, the effective key bits of RFC 2268, 1 to 1024.
struct Rc2Arguments : BlockArguments {
    static constexpr const char* kSignature =
        "(key, mode, IV=None, effective_keylen=1024, *, iv=None, segment_size=64, nonce=None, initial_value=None)";
    static constexpr const char* kDoc =
        "An RC2 cipher object; effective_keylen is from 1 to 1024 bits; " OCELOT_MODES_DOC;
    int effective_keylen = rc2::kMaxEffectiveBits;

    bool parse(PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"key", "mode", "IV", "effective_keylen", "iv", "segment_size", "nonce",
                                         "initial_value", nullptr};
        PyObject* key_object = nullptr;
        PyObject* mode_object = nullptr;
        PyObject* iv_object = Py_None;
        PyObject* bits_object = nullptr;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|OO$OOOO:new", const_cast<char**>(keywords), &key_object,
                                         &mode_object, &iv_object, &bits_object, &extra.iv_alias,
                                         &extra.segment_object, &extra.nonce_object, &extra.initial_object))
            return false;
        if (!read_int(mode_object, mode, "new", "mode")) return false;
        if (bits_object && !read_int(bits_object, effective_keylen, "new", "effective_keylen")) return false;
        if (effective_keylen < 1 || effective_keylen > rc2::kMaxEffectiveBits) {
            PyErr_Format(PyExc_ValueError, "'effective_keylen' must be from 1 to 1024 (not %d)", effective_keylen);
            return false;
        }
        return read_key_and_iv(key_object, iv_object);
    }

    template <class Core>
    void build(InlineStorage<Core>& at) {
        at.construct(key.view(), core_mode(), core_iv().view(), effective_keylen).start(mode, extra, iv);
    }
};

// A stream cipher's constructor: new(key); its only mode is ECB.
struct StreamArguments {
    static constexpr const char* kSignature = "(key)";
    static constexpr const char* kDoc = "An RC4 cipher object.";
    ByteArg key;

    bool parse(PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"key", nullptr};
        PyObject* key_object = nullptr;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:new", const_cast<char**>(keywords), &key_object))
            return false;
        return read_bytes(key_object, key, "new", "key");
    }

    template <class Core>
    bool admitted() const { return ops::admitted<Core>(key, static_cast<int>(ECB)); }
    template <class Core>
    void build(InlineStorage<Core>& at) { at.construct(key.view(), ECB); }
};

// The type CTR's refusal of a call that would wrap the counter raises: a
// ValueError and an OverflowError both, as the usual Python cipher library's.
PyObject* message_too_long = nullptr;

PyObject* refuse(CipherRefusal r) {
    if (r == CipherRefusal::CounterWrap) {
        PyErr_SetString(message_too_long, "The counter has wrapped around in CTR mode");
        return nullptr;
    }
    return raise(r);
}

template <class C, class A, int BlockSize, bool HasIV>
struct Row {
    using Core = C;
    using Arguments = A;
    static constexpr int kBlockSize = BlockSize;
    static constexpr bool kHasIV = HasIV;
};

// A block cipher's core keeps its chaining block in view (Chained); a stream
// cipher has neither IV nor blocks.
template <class C, class A>
struct CipherRow : Row<Chained<C>, A, static_cast<int>(kBlockBytes), true> {};
template <class C>
struct CipherRow<C, StreamArguments> : Row<C, StreamArguments, 1, false> {};

// One row type per cipher row of the table (object_classes.h).
#define OCELOT_CIPHER_ROW(Type, Module, CoreClass, Arguments, Flat)     \
    struct Type##Row : CipherRow<CoreClass, Arguments> {                \
        static constexpr const char* kTypeName = "ocelot_crypto." #Module "." #Type; \
    };
#define OCELOT_NO_ROW(...)
OCELOT_OBJECT_CLASSES(OCELOT_CIPHER_ROW, OCELOT_NO_ROW)
#undef OCELOT_CIPHER_ROW

template <class R>
class CipherType {
public:
    using Core = typename R::Core;

    struct Object {
        PyObject_HEAD
        bool open;   // read and changed with the GIL held only
        gate::Gate gate;   // beside the open flag: every call reads both
        InlineStorage<Core> core;
    };

    static bool ready(PyObject* module) {
        // The help text starts with the call's signature in the form the
        // interpreter reads as __text_signature__, so that inspect.signature
        // and help() show new()'s parameters; it must begin with the type's
        // own short name to be taken as one.
        static const std::string doc =
            std::string(short_name(R::kTypeName)) + R::Arguments::kSignature + "\n--\n\n" + R::Arguments::kDoc;
        static PyType_Slot slots[] = {
            {Py_tp_new, reinterpret_cast<void*>(construct)},
            {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
            {Py_tp_methods, kMethods},
            {Py_tp_getset, R::kHasIV ? kGettersWithIV : kGetters},
            {Py_tp_doc, const_cast<char*>(doc.c_str())},
            {0, nullptr},
        };
        static PyType_Spec spec = {R::kTypeName, sizeof(Object), 0, Py_TPFLAGS_DEFAULT, slots};
        return add_heap_type(module, spec) != nullptr;
    }

private:
    static Object* as_object(PyObject* self) { return reinterpret_cast<Object*>(self); }

    // The core object, or nullptr with ValueError once the object is closed.
    static Core* open_core(PyObject* self) {
        Object* o = as_object(self);
        if (o->open) return &o->core.get();
        return refuse_closed();
    }

    static std::nullptr_t refuse_closed() {
        PyErr_SetString(PyExc_ValueError, "the cipher object is closed");
        return nullptr;
    }

    static PyObject* construct(PyTypeObject* subtype, PyObject* args, PyObject* kwargs) {
        typename R::Arguments arguments;
        if (!arguments.parse(args, kwargs) || !arguments.template admitted<Core>()) return nullptr;
        PyObject* self = subtype->tp_alloc(subtype, 0);
        if (!self) return nullptr;
        Object* o = as_object(self);
        new (&o->gate) gate::Gate();
        o->open = false;
        try {
            arguments.build(o->core);
        } catch (const std::bad_alloc&) {
            Py_DECREF(self);
            return PyErr_NoMemory();
        }
        o->open = true;
        return self;
    }

    static void close_core(Object* o) noexcept {
        if (!o->open) return;
        o->open = false;
        o->core.destroy();
        o->core.wipe();
    }

    static void dealloc(PyObject* self) {
        // No call is running or waiting: each would hold a reference.
        close_core(as_object(self));
        as_object(self)->gate.~Gate();
        free_instance(self);
    }

    template <bool Encrypting>
    static PyObject* crypt(PyObject* self, PyObject* data, const char* function) {
        ByteArg bytes;
        // The data first: exporting its buffer may run Python code that closes this object.
        // The buffer stays exported until the call returns, so a bytearray cannot be resized under it.
        if (!read_bytes(data, bytes, function, "data")) return nullptr;
        Core* core = open_core(self);
        if (!core) return nullptr;
        if (CipherRefusal r = core->check_length(bytes.size()); r != CipherRefusal::None) return refuse(r);
        Object* o = as_object(self);
        PyObject* result;
        size_t prefix;
        for (;;) {
            prefix = prefix_room<Encrypting>(core);
            result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(prefix + bytes.size()));
            if (!result) return nullptr;
            // Making the result may have let another thread's call start, or a close() come first.
            const bool idle = o->gate.wait_until_idle();
            if (!idle || !o->open) {
                Py_DECREF(result);
                return idle ? refuse_closed() : gate::refuse_left_by_fork();
            }
            // Such a call may also have used up CTR's counter or OpenPGP's prefix.
            if (CipherRefusal r = core->check_length(bytes.size()); r != CipherRefusal::None) {
                Py_DECREF(result);
                return refuse(r);
            }
            if (prefix_room<Encrypting>(core) == prefix) break;
            Py_DECREF(result);
        }
        auto* out = reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(result));
        if constexpr (R::kHasIV) {
            if (prefix) {
                std::memcpy(out, core->prefix, prefix);
                core->prefix_pending = false;
                out += prefix;
            }
        }
        auto work = [&] {
            results::fault_in(out, bytes.size());
            if constexpr (Encrypting) core->encrypt(bytes.view(), out); else core->decrypt(bytes.view(), out);
        };
        if (bytes.size() >= kGilReleaseMinimum) [[unlikely]] o->gate.run_released(work); else work();
        return result;
    }

    // OpenPGP's first encryption starts with the prefix.
    template <bool Encrypting>
    static size_t prefix_room(const Core* core) {
        if constexpr (Encrypting && R::kHasIV) return core->prefix_pending ? sizeof core->prefix : 0;
        else return 0;
    }

    static PyObject* encrypt(PyObject* self, PyObject* data) { return crypt<true>(self, data, "encrypt"); }
    static PyObject* decrypt(PyObject* self, PyObject* data) { return crypt<false>(self, data, "decrypt"); }

    // Waits for a call running on another thread to end, so the core is never freed under it.
    static PyObject* close(PyObject* self, PyObject*) {
        Object* o = as_object(self);
        // An object a fork left mid-call is closed all the same: no thread here is using it.
        (void)o->gate.wait_until_idle();
        close_core(o);
        Py_RETURN_NONE;
    }

    static PyObject* enter(PyObject* self, PyObject*) {
        if (!open_core(self)) return nullptr;
        Py_INCREF(self);
        return self;
    }

    static PyObject* exit(PyObject* self, PyObject*) { return close(self, nullptr); }

    static PyObject* reduce(PyObject* self, PyObject*) {
        PyErr_Format(PyExc_TypeError, "cannot pickle '%.100s' object: it holds a key", Py_TYPE(self)->tp_name);
        return nullptr;
    }

    static PyObject* get_mode(PyObject* self, void*) {
        Core* core = open_core(self);
        return core ? PyLong_FromLong(core->getmode()) : nullptr;
    }

    static PyObject* get_block_size(PyObject*, void*) { return PyLong_FromLong(R::kBlockSize); }

    static PyObject* no_attribute(PyObject* self, const char* name) {
        PyErr_Format(PyExc_AttributeError, "'%.100s' object in this mode has no attribute '%s'", Py_TYPE(self)->tp_name,
                     name);
        return nullptr;
    }

    // CTR's nonce; the other modes have none.
    static PyObject* get_nonce(PyObject* self, void*) {
        if constexpr (R::kHasIV) {
            const Core* core = open_core(self);
            if (!core) return nullptr;
            if (core->getmode() != CTR) return no_attribute(self, "nonce");
            return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(core->nonce),
                                             static_cast<Py_ssize_t>(core->nonce_size));
        } else {
            return nullptr;   // never installed for a cipher without an IV
        }
    }

    static PyObject* get_iv(PyObject* self, void*) {
        if constexpr (R::kHasIV) {
            const Core* core = open_core(self);
            if (!core) return nullptr;
            if (core->getmode() == CTR) return no_attribute(self, "IV");
            PyObject* result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(kBlockBytes));
            if (!result) return nullptr;
            Object* o = as_object(self);
            const bool idle = o->gate.wait_until_idle();
            if (!idle || !o->open) {
                Py_DECREF(result);
                return idle ? refuse_closed() : gate::refuse_left_by_fork();
            }
            const Core& live = o->core.get();
            std::memcpy(PyBytes_AS_STRING(result), live.getmode() == OPENPGP ? live.openpgp_iv : live.chaining_block(),
                        kBlockBytes);
            return result;
        } else {
            return nullptr;   // never installed for a cipher without an IV
        }
    }

    static inline PyMethodDef kMethods[] = {
        {"encrypt", encrypt, METH_O,
         "encrypt($self, data, /)\n--\n\nEncrypt data, going on from the chaining state the last call left."},
        {"decrypt", decrypt, METH_O,
         "decrypt($self, data, /)\n--\n\nDecrypt data, going on from the chaining state the last call left."},
        {"close", close, METH_NOARGS, "close($self, /)\n--\n\nFree the key schedule now; the object is unusable after."},
        {"__enter__", enter, METH_NOARGS, nullptr},
        {"__exit__", exit, METH_VARARGS, nullptr},
        {"__reduce__", reduce, METH_NOARGS, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };

    static inline PyGetSetDef kGetters[] = {
        {"mode", get_mode, nullptr, "The mode the object was made with.", nullptr},
        {"block_size", get_block_size, nullptr, "Bytes in one block.", nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };

    static inline PyGetSetDef kGettersWithIV[] = {
        {"mode", get_mode, nullptr, "The mode the object was made with.", nullptr},
        {"block_size", get_block_size, nullptr, "Bytes in one block.", nullptr},
        {"IV", get_iv, nullptr,
         "The current chaining block: the IV, then the last ciphertext block (CBC) or the feedback register (CFB, "
         "OFB); in OpenPGP, the IV. CTR objects have none.",
         nullptr},
        {"iv", get_iv, nullptr, "The same as IV.", nullptr},
        {"nonce", get_nonce, nullptr, "CTR: the nonce, the fixed first bytes of every counter block.", nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
};


}  // namespace

bool add_cipher_types(PyObject* module) {
    if (!message_too_long) {
        PyRef bases = PyRef::steal(PyTuple_Pack(2, PyExc_ValueError, PyExc_OverflowError));
        if (!bases) return false;
        message_too_long = PyErr_NewExceptionWithDoc(
            "ocelot_crypto.MessageTooLongError",
            "The data is longer than a cipher can take with the same key and nonce (CTR's keystream would repeat).",
            bases.get(), nullptr);
        if (!message_too_long) return false;
    }
    Py_INCREF(message_too_long);
    if (PyModule_AddObject(module, "MessageTooLongError", message_too_long) < 0) {
        Py_DECREF(message_too_long);
        return false;
    }
#define OCELOT_READY_CIPHER(Type, ...) CipherType<Type##Row>::ready(module) &&
    return OCELOT_OBJECT_CLASSES(OCELOT_READY_CIPHER, OCELOT_NO_ROW) true;
#undef OCELOT_READY_CIPHER
}

}  // namespace ocelot::objects
