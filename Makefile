# The two commands a user needs:
#   make demo   builds the module and runs the demo
#   make test   builds the module and runs every test
# Both work inside a virtual environment in this checkout (.venv) and leave the
# user's own site-packages alone.

PYTHON ?= python3
VENV   := .venv
VPY    := $(VENV)/bin/python
TOOLS  := $(VENV)/.tools-installed
BUILT  := $(VENV)/.ocelot-installed
SOURCES := $(shell find module ciphers hashes native -name '*.cpp' -o -name '*.h' -o -name '*.map') $(shell find cmake stubs -type f) \
           $(wildcard src/ocelot_crypto/*.py) CMakeLists.txt pyproject.toml docs/reference.md

.PHONY: demo test build sanitize wheel-check typecheck bench clean

demo: $(BUILT)
	$(VPY) examples/demo.py

test: $(BUILT)
	$(VPY) -m pytest -q

build: $(BUILT)

$(VPY):
	$(PYTHON) -m venv $(VENV)

# The build backend, so that builds reuse build/ instead of a throw-away tree;
# test and bench dependencies come from the project's own extras.
$(TOOLS): pyproject.toml | $(VPY)
	$(VPY) -m pip install --quiet --disable-pip-version-check scikit-build-core
	touch $@

# Installs the project as a user's pip would (the test extra included), with
# the CMake build kept in build/ so that a rebuild compiles only what changed.
$(BUILT): $(TOOLS) $(SOURCES)
	@# the distribution's name until 0.1.0 was ocelot; an old install of it would own the same module file
	@$(VPY) -m pip uninstall --quiet --yes ocelot 2>/dev/null || true
	$(VPY) -m pip install --quiet --disable-pip-version-check --no-build-isolation \
	    --config-settings=build-dir=build/venv --config-settings=cmake.define.OCELOT_WERROR=ON '.[test]'
	touch $@

# The whole suite once more against a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. The interpreter itself is not instrumented, so
# the sanitizer runtime is preloaded; any report fails the run.
ASAN_DIR := build/sanitize
sanitize: $(BUILT)
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DOCELOT_SANITIZE=ON -DOCELOT_WERROR=ON \
	    -DPython_EXECUTABLE=$(abspath $(VPY)) > /dev/null
	cmake --build $(ASAN_DIR) -j
	LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	OCELOT_EXPECT_DIR=$(abspath $(ASAN_DIR)) PYTHONPATH=$(abspath $(ASAN_DIR)) \
	    $(VPY) -m pytest -q -p no:cacheprovider

# A wheel built by pip, installed into a fresh environment, imported there.
wheel-check: $(TOOLS)
	rm -rf build/wheel-env dist
	$(VPY) -m pip wheel --quiet --disable-pip-version-check --no-deps -w dist .
	$(PYTHON) -m venv build/wheel-env
	build/wheel-env/bin/python -m pip install --quiet --disable-pip-version-check --no-index dist/*.whl
	cd build && wheel-env/bin/python -c "import Ocelot, sys; h = Ocelot.new_MD5Hash(b'abc'); \
	    assert Ocelot.MD5Hash_hexdigest(h) == b'900150983cd24fb0d6963f7d28e17f72'; \
	    print('wheel imports from', Ocelot.__file__)"
	cd build && printf abc | wheel-env/bin/python -m ocelot_crypto dgst -md5 | grep -qx 'MD5(stdin)= 900150983cd24fb0d6963f7d28e17f72'

# The type stubs as a user's checker sees them: stubtest against the module,
# then mypy and pyright on a correct program and on one with known mistakes.
TYPECHECK := $(VENV)/.typecheck-installed
$(TYPECHECK): $(BUILT)
	$(VPY) -m pip install --quiet --disable-pip-version-check --no-build-isolation \
	    --config-settings=build-dir=build/venv --config-settings=cmake.define.OCELOT_WERROR=ON '.[test,typecheck]'
	touch $@
typecheck: $(TYPECHECK)
	$(VPY) tests/typing/check.py

bench: $(BUILT)
	$(VPY) -m pip install --quiet --disable-pip-version-check '.[bench]' --no-build-isolation --config-settings=build-dir=build/venv
	$(VPY) bench/run.py

clean:
	rm -rf build dist $(VENV)
