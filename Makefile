# The entry for testing frameworks such as OpenBench, which build an engine
# with "make -j EXE=PATH [CXX=COMPILER]" and then read "PATH bench":
#
#   make -j EXE=out/tavrik-ob            builds the engine as out/tavrik-ob
#   make -j EXE=out/tavrik-ob CXX=clang++
#
# It builds tavrik, which runs the fastest build the machine supports (on
# ARM64 the ARM build), through CMake, in build-make/ with a folder per
# compiler, and copies it to EXE. The build needs CMake and the Fathom prober
# (Debian: cmake, libfathom-dev); tools/setup.sh installs them. Developers
# build with CMake directly (CONTRIBUTING.md).

EXE ?= tavrik

ifeq ($(shell uname -m),aarch64)
VARIANTS := arm64
PROGRAM := tavrik-arm64
else
VARIANTS := 64;64-popcnt;64-bmi2
PROGRAM := tavrik
endif
BUILD := build-make/$(notdir $(CXX))

.PHONY: all $(EXE)
all: $(EXE)

# The recipe hands make's job slots on to the build (the leading "+").
$(EXE):
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CXX) "-DTAVRIK_VARIANTS=$(VARIANTS)" \
	  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF -DTAVRIK_TOOLS=OFF
	+cmake --build $(BUILD) --target $(PROGRAM)
	mkdir -p $(dir $(EXE))
	cp $(BUILD)/$(PROGRAM) $(EXE)
