/*
 * Expands one macro list twice, once into the enumerators and once into their control names, so
 * that a key's numeric value is also its index in the name table. Lookups in both directions
 * depend on that: KeyControlName indexes the table by key, and KeyFromControlName casts a matching
 * index back to a key. A new key needs just one X entry in the list.
 */
#pragma once
// The keyboard's keys, named as the binding paths name them ("<Keyboard>/leftShift" is Key::LeftShift).

#include <cstddef>
#include <optional>
#include <string_view>

namespace Kelvox::Platform {

// One list drives the enumeration and the control-name table, so the two cannot drift apart.
#define KELVOX_KEYS(X)                                                                                           \
  X(A, "a") X(B, "b") X(C, "c") X(D, "d") X(E, "e") X(F, "f") X(G, "g") X(H, "h") X(I, "i") X(J, "j")          \
  X(K, "k") X(L, "l") X(M, "m") X(N, "n") X(O, "o") X(P, "p") X(Q, "q") X(R, "r") X(S, "s") X(T, "t")          \
  X(U, "u") X(V, "v") X(W, "w") X(X, "x") X(Y, "y") X(Z, "z")                                                  \
  X(Digit0, "0") X(Digit1, "1") X(Digit2, "2") X(Digit3, "3") X(Digit4, "4") X(Digit5, "5") X(Digit6, "6")     \
  X(Digit7, "7") X(Digit8, "8") X(Digit9, "9")                                                                 \
  X(F1, "f1") X(F2, "f2") X(F3, "f3") X(F4, "f4") X(F5, "f5") X(F6, "f6") X(F7, "f7") X(F8, "f8") X(F9, "f9")  \
  X(F10, "f10") X(F11, "f11") X(F12, "f12")                                                                    \
  X(Space, "space") X(Enter, "enter") X(NumpadEnter, "numpadEnter") X(Escape, "escape") X(Tab, "tab")          \
  X(Backspace, "backspace") X(Delete, "delete") X(Insert, "insert") X(Home, "home") X(End, "end")              \
  X(PageUp, "pageUp") X(PageDown, "pageDown") X(UpArrow, "upArrow") X(DownArrow, "downArrow")                  \
  X(LeftArrow, "leftArrow") X(RightArrow, "rightArrow") X(LeftShift, "leftShift") X(RightShift, "rightShift")  \
  X(LeftCtrl, "leftCtrl") X(RightCtrl, "rightCtrl") X(LeftAlt, "leftAlt") X(RightAlt, "rightAlt")              \
  X(Minus, "minus") X(Equals, "equals") X(Comma, "comma") X(Period, "period") X(Slash, "slash")                \
  X(Backslash, "backslash") X(Semicolon, "semicolon") X(Quote, "quote") X(BackQuote, "backquote")              \
  X(LeftBracket, "leftBracket") X(RightBracket, "rightBracket")                                                \
  X(Numpad0, "numpad0") X(Numpad1, "numpad1") X(Numpad2, "numpad2") X(Numpad3, "numpad3")                      \
  X(Numpad4, "numpad4") X(Numpad5, "numpad5") X(Numpad6, "numpad6") X(Numpad7, "numpad7")                      \
  X(Numpad8, "numpad8") X(Numpad9, "numpad9") X(NumpadPlus, "numpadPlus") X(NumpadMinus, "numpadMinus")

// Values follow list order from 0: A is 0, Z is 25, Digit0 is 26 and F1 is 36. An entry inserted
// in the middle shifts the values after it, which matters to code that stores the numbers.
enum class Key {
#define KELVOX_KEY_ENUM(name, control) name,
  KELVOX_KEYS(KELVOX_KEY_ENUM)
#undef KELVOX_KEY_ENUM
};

// Takes the second argument of each X entry, in the same order as the enumerators, so
// KeyControlNames[26] is "0", the name of Digit0.
inline constexpr std::string_view KeyControlNames[] = {
#define KELVOX_KEY_NAME(name, control) control,
    KELVOX_KEYS(KELVOX_KEY_NAME)
#undef KELVOX_KEY_NAME
};

// Counted from the table, so it grows with the list, and with it the bitsets that Keyboard sizes
// by it.
inline constexpr size_t KeyCount = std::size(KeyControlNames);

// Does no range check: the key must be a listed enumerator, since a value of KeyCount or above
// would index past the table.
constexpr std::string_view KeyControlName(Key key) { return KeyControlNames[static_cast<size_t>(key)]; }

// The key of a control name; ASCII case is ignored, as binding paths ignore it.
std::optional<Key> KeyFromControlName(std::string_view control);

}  // namespace Kelvox::Platform
