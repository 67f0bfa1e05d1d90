#pragma once
// The content steps the online panel runs around a login while patching is on: the check of the game host's
// content before the front door opens, and the premium download that holds back the first roster of a login.
// The default has neither step: it resumes at once, applies the roster at once and wipes the credentials it was
// handed.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/SecretBytes.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Network {

class PatchGate {
 public:
  using Resume = std::function<void()>;
  using ApplyRoster = std::function<void(const OnlineSession::Update&)>;

  virtual ~PatchGate() = default;

  // Checks the content of `host`, then runs `resume`; a check already running makes this do nothing.
  virtual void Check(std::string host, Resume resume) = 0;
  // Fetches the account's premium content, then applies the held roster; the login and password are the
  // gate's to wipe once used.
  virtual void PrepareRoster(OnlineSession::Update roster, std::string host, Platform::SecretBytes login,
                             Platform::SecretBytes password, ApplyRoster apply) = 0;
  // Stops whatever step runs and closes its screen.
  virtual void Stop() = 0;
  virtual bool Running() const = 0;

  static std::unique_ptr<PatchGate> Immediate();

 protected:
  PatchGate() = default;
  PatchGate(const PatchGate&) = default;
  PatchGate& operator=(const PatchGate&) = default;
};

}  // namespace Kelvox::Network
