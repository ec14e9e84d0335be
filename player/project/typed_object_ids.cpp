/*
 * Registering stores an object with its kind in a map entry and gives the reader that entry's
 * address. Lookups by id and references read through the reader both end in one kind test, on
 * which the casts from void* rely.
 */
#include "player/project/typed_object_ids.h"

#include "base/demo_reader.h"

namespace Kyed {

namespace {

// entry must be null or point at a TypedObject; the cast cannot check this.
void* objectOfKind(const void* entry, ObjectKind kind) {
    const auto* typed = static_cast<const TypedObject*>(entry);
    return typed != nullptr && typed->kind == kind ? typed->object : nullptr;
}

} // namespace

void TypedObjectIds::registerNode(std::uint32_t id, Effect::Node* node) {
    enter(id, ObjectKind::Node, node);
}

void TypedObjectIds::registerEffect(std::uint32_t id, EffectGroup* effect) {
    enter(id, ObjectKind::Effect, effect);
}

Effect::Node* TypedObjectIds::findNode(std::uint32_t id) const {
    return static_cast<Effect::Node*>(find(id, ObjectKind::Node));
}

EffectGroup* TypedObjectIds::findEffect(std::uint32_t id) const {
    return static_cast<EffectGroup*>(find(id, ObjectKind::Effect));
}

void TypedObjectIds::enter(std::uint32_t id, ObjectKind kind, void* object) {
    if (id == 0)
        return;
    // An id registered twice reuses its entry, so the address the reader already holds shows the
    // new object.
    TypedObject& entry = entries_[id];
    entry = TypedObject{kind, object};
    reader_.registerObject(id, &entry);
}

void* TypedObjectIds::find(std::uint32_t id, ObjectKind kind) const {
    const auto entry = entries_.find(id);
    // Id 0 is never entered, so it misses like an unknown id.
    return entry == entries_.end() ? nullptr : objectOfKind(&entry->second, kind);
}

Effect::Node* readNodeRef(DemoReader& reader) {
    return static_cast<Effect::Node*>(objectOfKind(reader.readRef(), ObjectKind::Node));
}

EffectGroup* readEffectRef(DemoReader& reader) {
    return static_cast<EffectGroup*>(objectOfKind(reader.readRef(), ObjectKind::Effect));
}

} // namespace Kyed
