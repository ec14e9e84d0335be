#pragma once
// A tag type that makes each declared property of a node class a class of its own: N is a number
// unique within the declaring source file, Tag a type of that file. Property classes templated on
// such a tag keep one shared descriptor (name, range, domain) per tag.

namespace Kyen {

template <int N, class Tag> struct Unique {};

} // namespace Kyen
