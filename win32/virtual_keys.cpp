/*
 * Translates eight Windows virtual-key codes into the player's own keys with a single stateless
 * switch.
 */
#include "win32/virtual_keys.h"

#include "win32/windows_constants.h"

std::optional<PlayerKey> playerKeyOfVirtualKey(int virtualKey) {
    switch (virtualKey) {
    case VirtualKey::escape:
        return PlayerKey::Escape;
    case VirtualKey::space:
        return PlayerKey::Space;
    case VirtualKey::pageUp:
        return PlayerKey::PageUp;
    case VirtualKey::pageDown:
        return PlayerKey::PageDown;
    case VirtualKey::up:
        return PlayerKey::Up;
    case VirtualKey::down:
        return PlayerKey::Down;
    case VirtualKey::right:
        return PlayerKey::Right;
    case VirtualKey::left:
        return PlayerKey::Left;
    default:
        // An empty result, not a special PlayerKey, marks an unanswered key, so callers must test
        // it before use.
        return std::nullopt;
    }
}
