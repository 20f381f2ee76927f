# The entry for testing frameworks such as OpenBench, which build an engine
# with "make -j EXE=PATH [CXX=COMPILER]" and then read "PATH bench":
#
#   make -j EXE=out/tavrik-ob            builds the engine as out/tavrik-ob
#   make -j EXE=out/tavrik-ob CXX=clang++
#
# It builds the fastest build this machine runs (BMI2, else POPCNT, else the
# portable one; on ARM64 the ARM build) through CMake, in build-make/ with a
# folder per compiler, and copies it to EXE. The build needs CMake and the
# Fathom prober (Debian: cmake, libfathom-dev); tools/setup.sh installs them.
# Developers build with CMake directly (CONTRIBUTING.md).

EXE ?= tavrik

ifeq ($(shell uname -m),aarch64)
VARIANT := arm64
else ifneq ($(shell grep -m1 -ow bmi2 /proc/cpuinfo 2>/dev/null),)
VARIANT := 64-bmi2
else ifneq ($(shell grep -m1 -ow popcnt /proc/cpuinfo 2>/dev/null),)
VARIANT := 64-popcnt
else
VARIANT := 64
endif
BUILD := build-make/$(notdir $(CXX))

.PHONY: all $(EXE)
all: $(EXE)

# The recipe hands make's job slots on to the build (the leading "+").
$(EXE):
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CXX) -DTAVRIK_VARIANTS=$(VARIANT) \
	  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF -DTAVRIK_TOOLS=OFF
	+cmake --build $(BUILD) --target tavrik-$(VARIANT)
	mkdir -p $(dir $(EXE))
	cp $(BUILD)/tavrik-$(VARIANT) $(EXE)
