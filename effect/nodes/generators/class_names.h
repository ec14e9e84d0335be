#pragma once
// The names of a generator node class taken from its class record: the key, the one older key the
// files of earlier versions use, and the label (the record's fields key, olderKey and label).

namespace Kyed::Effect {

template <class Base, const auto& Record> class ClassNames : public Base {
public:
    static constexpr const char* key = Record.key;
    static constexpr const char* olderKeys[] = {Record.olderKey};

    const char* label() const override { return Record.label; }
    const char* typeKey() const override { return key; }
};

} // namespace Kyed::Effect
