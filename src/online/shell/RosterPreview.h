#pragma once
// The 3D look at the roster's selected character that the touch roster puts on its stage. The panel makes one
// through a factory when a stage first asks for it and releases it whenever the stage goes; the default factory
// makes none, and the stage stays empty.

#include <cstdint>
#include <functional>
#include <memory>

namespace Kelvox::Platform {
class Element;
}

namespace Kelvox::Network {

class RosterPreview {
 public:
  using Factory = std::function<std::unique_ptr<RosterPreview>()>;

  virtual ~RosterPreview() = default;

  // Shows a roster entry; the same triple twice builds nothing.
  virtual void Show(int race, uint16_t armor, uint16_t hair) = 0;
  // The selection clip, finished within `finishWithin` seconds (0: at its own speed, then back to idle).
  virtual void PlaySelection(double finishWithin) = 0;
  // Once per frame, before anything else of the panel's late frame.
  virtual void Render() = 0;
  // What the stage holds; it belongs to the preview.
  virtual Platform::Element& View() = 0;
  // Removes the view and everything the preview made.
  virtual void Dispose() = 0;

  // The factory of a build without a preview.
  static Factory None() {
    return [] { return std::unique_ptr<RosterPreview>(); };
  }

 protected:
  RosterPreview() = default;
  RosterPreview(const RosterPreview&) = default;
  RosterPreview& operator=(const RosterPreview&) = default;
};

}  // namespace Kelvox::Network
