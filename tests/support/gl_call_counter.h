#pragma once
// A counting layer over OpenGL for tests: while a GlCallCounter lives, every GL call the program
// makes through the linked functions that the graphics layer uses (glEnable, glBindTexture,
// glGetIntegerv, ...) and through every loaded entry point (glBindBuffer, glEnableIndexedEXT, ...)
// is recorded with its name and its numeric arguments, and then made as usual.
//
// Linked functions are counted by interposition: the test-support library defines them and
// forwards each call to the GL library's function of that name. Loaded entry points are counted
// by swapping their pointers for counting thunks for the counter's lifetime. Calls that GL
// libraries or SDL make internally are not seen. One counter at a time, main thread only.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace KyTest {

// One recorded call: the GL function's name and its numeric arguments in order (enums, names,
// integers, floats and flags as doubles; pointer arguments are left out).
struct GlCall {
    std::string name;
    std::vector<double> args;
};

class GlCallCounter {
public:
    // Starts recording. Throws std::logic_error when another counter is alive.
    GlCallCounter();
    // Stops recording and puts the loaded entry points back.
    ~GlCallCounter();
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    // Every call so far.
    std::size_t total() const { return calls_.size(); }
    // The calls of one function.
    std::size_t count(const std::string& name) const;
    const std::vector<GlCall>& calls() const { return calls_; }
    // The names of the calls in order.
    std::vector<std::string> names() const;
    // The calls of one function in order.
    std::vector<GlCall> callsOf(const std::string& name) const;
    // Forgets the calls so far and goes on recording.
    void clear() { calls_.clear(); }

    // Called by the interposed functions and the thunks.
    void record(GlCall call) { calls_.push_back(std::move(call)); }

    // The live counter, or null.
    static GlCallCounter* active();

private:
    std::vector<GlCall> calls_;
};

// Shows a call as name(arg, arg, ...) in test failure messages.
std::string toString(const GlCall& call);

// Whether the call makes a GL object (texture, buffer, program, shader, frame buffer, render
// buffer) or allocates storage for one.
bool createsObjectOrStorage(const GlCall& call);

namespace GlCallCounting {

// Records a call on the live counter, if any: the name and the arithmetic arguments.
class Recorder {
public:
    explicit Recorder(const char* name) : name_(name) {}

    template <class... Args> void operator()(Args... args) const {
        GlCallCounter* counter = GlCallCounter::active();
        if (!counter)
            return;
        GlCall call{name_, {}};
        (add(call.args, args), ...);
        counter->record(std::move(call));
    }

private:
    template <class T> static void add(std::vector<double>& out, T value) {
        if constexpr (std::is_arithmetic_v<T>)
            out.push_back(static_cast<double>(value));
    }

    const char* name_;
};

// The GL library's own function of that name (for the interposed linked functions); aborts
// with a message when the GL library lacks it.
void* realGlFunction(const char* name);

// Swaps the loaded entry points for their counting thunks, and back.
void swapInLoadedThunks();
void swapOutLoadedThunks();

// Makes the linker keep the interposed linked functions whenever the counter is used.
void linkInterposers();

} // namespace GlCallCounting

} // namespace KyTest
