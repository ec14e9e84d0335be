/*
 * Wraps the life of a GL program: create it, attach shaders, link, then ask for locations, which
 * GL gives only for a successfully linked program. Location queries either go to the driver or
 * through per-program maps keyed by name, while the slot lists hold locations under integer codes.
 * The program cache is shared by the whole process and holds strong references, so a cached
 * program outlives its other users. A program's key records the name it is known by, which link
 * errors also use.
 */
#include "gfx/shaders/program.h"

#include "base/text.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_cache_maps.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ky {

namespace {

// The lookup borrows the caller's name, and only a miss pays for an owned copy, since the stored
// key must outlive that pointer. A location of -1 is stored like any other, so a missing name
// costs one driver query.
std::int32_t cachedLocation(std::unordered_map<NameKey, std::int32_t>& locations, const char* name,
                            std::int32_t (*ask)(GLuint, const char*), GLuint program) {
    const auto found = locations.find(NameKey(name));
    if (found != locations.end())
        return found->second;
    const std::int32_t location = ask(program, name);
    NameKey key(name);
    key.own();
    locations.emplace(std::move(key), location);
    return location;
}

std::int32_t askAttribLocation(GLuint program, const char* name) {
    return glGetAttribLocation(program, name);
}

std::int32_t askUniformLocation(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

// A linear search that needs no sorted list. With slots (5, 2) and (5, 7) it returns 2, so a sort
// that reorders equal keys can change the answer.
std::int32_t firstSlot(const std::vector<Program::Slot>& slots, std::int32_t key) {
    for (const Program::Slot& slot : slots) {
        if (slot.key == key)
            return slot.location;
    }
    return -1;
}

// The driver's link log as a message: its lines without the dots a driver may put before or in
// place of them, each distinct line once, in order.
std::string linkLogText(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The log "..\nerror\r\n error" gives just "error": the first line holds only dots and is
    // skipped, the second loses its \r, and the third equals the second once its leading space is
    // cut.
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(". \t\r");
        if (first == std::string::npos)
            continue;
        line.erase(0, first);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(std::move(line));
    }
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    // An empty log, or one of nothing but dots and blanks, still yields a message.
    return text.empty() ? std::string("link failed") : text;
}

} // namespace

std::shared_ptr<Program> Program::create() {
    const GLuint id = glCreateProgram();
    if (id == 0)
        return nullptr;
    return std::shared_ptr<Program>(new Program(id));
}

std::shared_ptr<Program> Program::create(const CacheKey& key) {
    auto program = create();
    // The key is set before linking so that a link error can name the file; entering the program
    // in the cache is a separate step.
    if (program)
        program->key_ = key.owned();
    return program;
}

std::shared_ptr<Program> Program::createFrom(const Program& other) {
    auto program = create();
    if (!program) {
        const std::string name = other.key_.name.text();
        throw std::runtime_error(name.empty()
                                     ? "failed to create program object"
                                     : printableName(name) + ": failed to create program object");
    }
    // The shader objects are shared with other, not compiled again. Its key, slots and remembered
    // locations are not carried over.
    for (const std::shared_ptr<Shader>& shader : other.shaders_)
        program->addShader(shader);
    program->link();
    return program;
}

Program::~Program() {
    // The state cache unbinds the program if it is current, so GL deletes it at once.
    glStateCache.forgetProgram(id_);
    // The entry points are gone once the layer has stopped; the context (and the name) with them.
    if (glDeleteProgram)
        glDeleteProgram(id_);
}

void Program::addShader(const std::shared_ptr<Shader>& shader) {
    if (!shader)
        return;
    // The stored pointer keeps the shader object alive while it is attached, and the list is what
    // detachAll and sourceNames later walk.
    shaders_.push_back(shader);
    glAttachShader(id_, shader->id());
}

void Program::detachAll() {
    // The GL names are needed for detaching, so the references are dropped only after the loop;
    // clearing may destroy shaders that nobody else holds.
    for (const std::shared_ptr<Shader>& shader : shaders_)
        glDetachShader(id_, shader->id());
    shaders_.clear();
}

void Program::link() {
    glLinkProgram(id_);
    if (get(GL_LINK_STATUS) == GL_TRUE)
        return;
    const GLint length = get(GL_INFO_LOG_LENGTH);
    std::string log;
    if (length > 0) {
        // GL's length counts the closing zero. The buffer starts zeroed and strnlen stops at its
        // size, so the log is cut at the first zero and never read past the end.
        std::vector<char> buffer(std::size_t(length), '\0');
        glGetProgramInfoLog(id_, length, nullptr, buffer.data());
        log.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    // The names go in front only when there are some; a program of no file reports the bare log.
    const std::string names = sourceNames();
    throw std::runtime_error((names.empty() ? std::string() : names + ": ") + linkLogText(log));
}

std::string Program::sourceNames() const {
    // The program's own name wins over its stages. Without one, the stages are listed in attach
    // order, leaving out those with no key or an empty name.
    const char* file = key_.name.text();
    if (file != nullptr && *file != '\0')
        return printableName(file);
    std::string names;
    for (const std::shared_ptr<Shader>& shader : shaders_) {
        const char* stage = shader && shader->key() ? shader->key()->name.text() : nullptr;
        if (stage == nullptr || *stage == '\0')
            continue;
        names += (names.empty() ? "" : " and ") + printableName(stage);
    }
    return names;
}

bool Program::validate() {
    glValidateProgram(id_);
    return get(GL_VALIDATE_STATUS) == GL_TRUE;
}

int Program::get(std::uint32_t pname) const {
    // Starting from 0 means a query that GL rejects reads as 0, which link and validate take as
    // failure.
    GLint value = 0;
    glGetProgramiv(id_, pname, &value);
    return value;
}

void Program::get(std::uint32_t pname, int* out) const {
    glGetProgramiv(id_, pname, out);
}

void Program::bindAttribLocation(std::uint32_t index, const char* name) {
    glBindAttribLocation(id_, index, name);
}

void Program::activeAttrib(std::uint32_t index, int bufferSize, int* length, int* size,
                           std::uint32_t* type, char* name) const {
    glGetActiveAttrib(id_, index, bufferSize, length, size, type, name);
}

void Program::activeUniform(std::uint32_t index, int bufferSize, int* length, int* size,
                            std::uint32_t* type, char* name) const {
    glGetActiveUniform(id_, index, bufferSize, length, size, type, name);
}

std::int32_t Program::attribLocation(const char* name, bool cached) {
    if (!cached)
        return askAttribLocation(id_, name);
    return cachedLocation(attribLocations_, name, askAttribLocation, id_);
}

std::int32_t Program::uniformLocation(const char* name, bool cached) {
    if (!cached)
        return askUniformLocation(id_, name);
    return cachedLocation(uniformLocations_, name, askUniformLocation, id_);
}

std::int32_t Program::addUniformSlot(const char* name, std::int32_t key) {
    const std::int32_t location = askUniformLocation(id_, name);
    // The driver is asked directly, not the name map. A missing uniform leaves no slot, so
    // uniformSlot later gives -1 for its key, unless another slot has the same one.
    if (location >= 0)
        uniformSlots_.push_back(Slot{key, location});
    return location;
}

std::int32_t Program::addAttribSlot(const char* name, std::int32_t key) {
    const std::int32_t location = askAttribLocation(id_, name);
    if (location >= 0)
        attribSlots_.push_back(Slot{key, location});
    return location;
}

std::int32_t Program::uniformSlot(std::int32_t key) const {
    return firstSlot(uniformSlots_, key);
}

std::int32_t Program::attribSlot(std::int32_t key) const {
    return firstSlot(attribSlots_, key);
}

void Program::sortUniformSlots() {
    std::sort(uniformSlots_.begin(), uniformSlots_.end(),
              [](const Slot& a, const Slot& b) { return a.key > b.key; });
}

void Program::sortUniformSlotsAscending() {
    std::sort(uniformSlots_.begin(), uniformSlots_.end(),
              [](const Slot& a, const Slot& b) { return a.key < b.key; });
}

std::shared_ptr<Program> Program::findCached(const char* name, std::int64_t time) {
    if (!name)
        return nullptr;
    ProgramCacheMap& cache = programCache();
    // Name and time must both match: an entry stored under time 100 is not found with 101, nor
    // with the default noTime.
    const auto found = cache.find(CacheKey(name, time));
    return found == cache.end() ? nullptr : found->second;
}

void Program::cacheAs(const char* name, std::int64_t time) {
    // The cache may hold the last reference: keep the program alive while its entry changes.
    const std::shared_ptr<Program> self = weak_from_this().lock();
    if (!self)
        return;
    ProgramCacheMap& cache = programCache();
    if (key_.name.text()[0] != '\0') {
        const auto found = cache.find(key_);
        // Another program may have taken over the entry under an equal key since, so it is erased
        // only when it still holds this one.
        if (found != cache.end() && found->second == self)
            cache.erase(found);
        key_ = CacheKey("", 0);
    }
    // With a null name the program stays out of the cache, its key left with an empty name.
    if (name) {
        key_ = CacheKey(name, time).owned();
        storeInCache(cache, key_, self);
    }
}

} // namespace Ky
