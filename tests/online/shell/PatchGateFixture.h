#pragma once
// The online panel of a patched build: the Android profile and the touch layout, the real patcher (its own
// launch already failed and its screen hidden, as once the first map is open its root only hosts the panel's
// screens), and a loopback patch server on the game server's own address, so the stored game host names both.
// The patch server knows the development account; what it publishes (core, world, premium pack and the signed
// manifest) is up to each test.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "content/ActorCatalog.h"
#include "content/AndroidClientUpdate.h"
#include "content/PatchBootstrap.h"
#include "content/PatchPublishing.h"
#include "online/shell/PanelFixture.h"
#include "patchserver/LoopbackPatchServer.h"
#include "patchserver/PathKnob.h"
#include "platform/assets/TextAsset.h"

namespace Kelvox::Network::Testing {

// A premium pack this client accepts.
inline void StandardPremium(Platform::PackWriter& writer) {
  writer.AddText(std::string(ActorCatalog::PremiumMounts), "mounts");
  writer.AddText("KelvoxPremium/models", "models");
}

class PatchGateFixture : public PanelFixture {
 protected:
  static constexpr std::string_view CheckTitle = "Actualizare joc";
  static constexpr std::string_view PremiumTitle = "Descărcare resurse";
  static constexpr std::string_view Authorize = "authorize";
  static constexpr std::string_view Manifest = "manifest.json";

  PatchGateFixture() : patch_(PatchServer::LoopbackPatchServerOptions{{}, address_.Ip()}) {
    AndroidClientUpdate::ResetForTests();
    patch_.SetAccounts(std::string(Login) + ":" + Password);
  }
  // The mounted packs go while their runtime is there, and the client before the servers.
  ~PatchGateFixture() override {
    PatchContent::ResetForTests();
    AndroidClientUpdate::ResetForTests();
    runtime_.reset();
  }

  // Core, world and premium packs and the signed manifest naming them.
  void Publish(const PatchPublishing::Fill& premium = StandardPremium) {
    PatchServer::PatchManifest manifest =
        PatchPublishing::ManifestOf(PatchPublishing::Core(patch_.Root()), PatchPublishing::World(patch_.Root()));
    Platform::PackWriter writer;
    premium(writer);
    const PatchServer::PackRecord record = patch_.PublishPremium(writer.Build());
    premium_ = {record.sha256, record.bytes, record.plainBytes};
    manifest.premium = record;
    PatchPublishing::Manifest(patch_.Root(), manifest);
  }

  // The scene of a patched build. `beforePanel` runs once the patcher is up, before the panel exists.
  void BuildAndroid(const std::function<void()>& beforePanel = {}, bool withPatcher = true) {
    WriteResource("TamskoPatchTrust.json", ManifestSigner::Key().TrustJson());
    std::vector<std::string> arguments = patch_.ClientArguments();
    arguments.push_back("-kelvo-platform=android");
    BuildTouch(arguments, [&] {
      Get<Platform::Preferences>().SetString(PatchBootstrap::HostPreference, address_.Ip());
      if (withPatcher) StartPatcher();
      if (beforePanel) beforePanel();
    });
  }

  PatchBootstrap& Patcher() { return *PatchBootstrap::Instance(); }
  PatchTransfers Transfers() { return PatchTransfers(*runtime_); }
  bool Drive(const std::function<bool()>& done) { return Transfers().Drive(done); }

  // The panel's screens on the patcher's root (not the patcher's own).
  std::vector<PatchScreen*> Overlays() {
    std::vector<PatchScreen*> overlays;
    if (PatchBootstrap::Instance() == nullptr) return overlays;
    for (PatchScreen* screen : Patcher().Document().Root().Query<PatchScreen>()) {
      if (screen != &Patcher().Screen()) overlays.push_back(screen);
    }
    return overlays;
  }
  // The one overlay, or null when there is none (more than one fails the test).
  PatchScreen* Overlay() {
    const std::vector<PatchScreen*> overlays = Overlays();
    EXPECT_LE(overlays.size(), 1u);
    return overlays.empty() ? nullptr : overlays.front();
  }
  size_t RequestCount(std::string_view path) { return patch_.Server().RequestsFor(path).size(); }
  std::string PremiumPath() const { return "premium/" + PatchPublishing::FileOf(premium_); }

  bool RosterShown() { return Named("online-panel").HasClass("front-show-roster"); }
  bool LoginShown() { return Named("front-login").Displayed() && PanelShown(); }
  static bool PremiumEmpty() {
    return !PatchContent::Premium() && !PatchContent::PremiumLoad() && !PatchContent::PremiumStream();
  }
  static bool MountsLoadable() {
    return static_cast<bool>(PatchContent::Load<Platform::TextAsset>(ActorCatalog::PremiumMounts));
  }

  PatchServer::LoopbackPatchServer patch_;
  PatchContent::Pack premium_{};

 private:
  // Its launch checks the stored host before anything is published there, fails and waits for a retry nobody
  // presses; then it stops and hides, as it does once a map is open.
  void StartPatcher() {
    PatchBootstrap::Install();
    ASSERT_NE(PatchBootstrap::Instance(), nullptr);
    // Its UI comes with its first frame.
    Frames(1);
    ASSERT_TRUE(Drive([this] { return Patcher().Screen().Primary().Displayed(); }));
    Patcher().StopAllRoutines();
    Patcher().Screen().Hide();
    ASSERT_EQ(RequestCount(Manifest), 1u);
  }
};

}  // namespace Kelvox::Network::Testing
