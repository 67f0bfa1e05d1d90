#pragma once
// What the patcher asks of the scene before it reloads for new content: a component that runs a game session
// (the online panel) implements it and disconnects with its own message. The patcher calls the first one it
// finds in the active scene.

namespace Kelvox::Network {

class PatchSessionCloser {
 public:
  virtual ~PatchSessionCloser() = default;
  virtual void CloseForPatch() = 0;

 protected:
  PatchSessionCloser() = default;
  PatchSessionCloser(const PatchSessionCloser&) = default;
  PatchSessionCloser& operator=(const PatchSessionCloser&) = default;
};

}  // namespace Kelvox::Network
