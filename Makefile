# A thin front for CMake: `make`, `make test`, `make demo`, `make install`.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all test demo demo-rilomain bench install clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

# The tests run in a sanitizer build of their own, so a memory fault fails them.
test:
	cmake -S . -B $(BUILD)-asan -DRILO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# RiloComm in this terminal against our demo host, with our board files.
demo: all
	tools/demo-terminal.sh $(BUILD)

# One night of rilomain over a copy of examples/.
demo-rilomain: all
	tools/demo.sh $(BUILD)

bench: all
	bench/run.sh $(BUILD)

# The programs into PREFIX/bin, the board files into PREFIX/share/rilocomm, the man pages into
# PREFIX/share/man; under DESTDIR when it is set (a staging tree for a package).
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) $(BUILD)-asan
