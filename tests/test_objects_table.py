"""ocelot_crypto._native against its class table (bindings/objects/object_classes.h,
read by tools/class_table.py): the module has exactly the table's types in its
order, each named, sized and exported as its row says and, where the flat module
has the same algorithm, sized as the flat module's row; the stub is what
tools/gen_stubs.py writes from the table, and each constructor's parameters in
it are those of the built type's help."""
import inspect
import re

import pytest

import class_table as table
import gen_stubs
import ocelot_crypto
import Ocelot
from ocelot_crypto import _native

ROWS = table.OBJECT_CLASSES
HASHES = [c for c in ROWS if not c.is_cipher]
CIPHERS = [c for c in ROWS if c.is_cipher]


def test_the_stub_is_what_the_table_gives():
    assert gen_stubs.NATIVE_STUB.read_text() == gen_stubs.render_native(), "run tools/gen_stubs.py"


def test_the_module_has_the_tables_types_in_its_order():
    types = [name for name, value in vars(_native).items()
             if isinstance(value, type) and not issubclass(value, BaseException)]
    assert types == [c.name for c in ROWS]


@pytest.mark.parametrize("row", ROWS, ids=lambda c: c.name)
def test_each_type_is_named_sized_and_exported_as_its_row(row):
    cls = getattr(_native, row.name)
    assert f"{cls.__module__}.{cls.__qualname__}" == row.type_name
    flat = table.BY_NAME[row.flat] if row.flat else None
    if row.is_cipher:
        assert getattr(ocelot_crypto, row.module).new is cls
        module = getattr(ocelot_crypto, row.module)
        sizes = module.key_size if isinstance(module.key_size, (tuple, range)) else [module.key_size or 16]
        key = bytes(range(1, 1 + max(sizes)))
        obj = cls(key) if row.constructor == "StreamArguments" else cls(key, 1)
        assert obj.block_size == module.block_size
        if flat:
            assert obj.block_size == flat.blocksize == getattr(Ocelot, f"{flat.name}_blocksize")
    else:
        h = cls()
        assert (h.name, h.block_size) == (row.name, row.block_size)
        assert getattr(ocelot_crypto, row.name) is cls and row.name in ocelot_crypto.algorithms_available
        if flat:
            assert h.digest_size == flat.digestsize
    assert row.flat is None or row.flat in table.BY_NAME


def test_every_hash_of_the_table_is_offered_by_name():
    assert ocelot_crypto.algorithms_available == {c.name for c in HASHES}


@pytest.mark.parametrize("row", CIPHERS, ids=lambda c: c.name)
def test_the_stubs_constructor_is_the_types(row):
    """The parameter names the built type's signature gives (from its help
    text), against those the stub writes for the row's constructor."""
    names = tuple(inspect.signature(getattr(_native, row.name)).parameters)
    assert names == gen_stubs.constructor_parameters(row.constructor)
    stub = gen_stubs.NATIVE_STUB.read_text()
    assert re.search(rf"^{row.name} = _|^class {row.name}:", stub, re.M)


def test_the_hand_written_lists_are_the_tables():
    """The lists of the object tests that give each algorithm what it needs
    (key lengths, vectors, the flat class to compare with) cover the table."""
    import test_objects_hashes
    import test_objects_modes
    import threaded_objects

    assert set(threaded_objects.CIPHERS) == {c.module for c in CIPHERS}
    assert set(threaded_objects.HASHES) == {c.name for c in HASHES}
    assert {m.__name__.rsplit(".", 1)[1] for m, _, _ in test_objects_modes.CIPHERS} == \
        {c.module for c in CIPHERS if c.constructor != "StreamArguments"}
    # the hashes the flat module lacks (MD4) have test files of their own
    assert {c.name for c in HASHES if c.flat is None} == {"md4"}
    assert test_objects_hashes.FLAT == {c.name: c.flat for c in HASHES if c.flat}
