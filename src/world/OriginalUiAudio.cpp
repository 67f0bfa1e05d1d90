/*
 * Listens at the root of a UI document and turns clicks, submits and text changes into sounds.
 * Start registers the handlers, Pressed finds the button concerned and filters out silent or
 * repeated presses, and Typed checks the keyboard. Both play through PlayUi, which does nothing
 * while there is no map audio.
 */
#include "world/OriginalUiAudio.h"

#include <array>
#include <string>

#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Element.h"
#include "platform/ui/Events.h"
#include "platform/ui/UiDocument.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::World {

namespace {

constexpr int kLeftButton = 0;
// Slots whose panels play their own sounds.
constexpr std::array<std::string_view, 3> kSilentPrefixes{"loot-", "shop-slot-", "quick-slot-"};

// The event target may be a label or icon inside a button, so the search climbs the parents until
// it meets one.
Platform::Button* ButtonAtOrAbove(Platform::Element* element) {
  for (; element != nullptr; element = element->Parent()) {
    if (auto* button = dynamic_cast<Platform::Button*>(element)) return button;
  }
  return nullptr;
}

bool Silent(const Platform::Button& button) {
  if (!button.EnabledInHierarchy() || button.Parent() == nullptr) return true;
  const std::string& name = button.Name();
  for (std::string_view prefix : kSilentPrefixes) {
    // A button named "shop-slot-3" is silent, for example.
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

void PlayUi(std::string_view key) {
  if (OriginalMapAudio* audio = OriginalMapAudio::Instance()) audio->PlayUI(key);
}

}  // namespace

void OriginalUiAudio::Start() {
  auto* document = Object().GetComponent<Platform::UiDocument>();
  if (document == nullptr) return;
  Platform::Element& root = document->Root();
  root_ = Platform::Ref<Platform::Element>(root);
  // In the trickle-down phase the root's handlers run before those of the target, so the button is
  // judged before its own handler can disable or detach it.
  constexpr auto kPhase = Platform::Phase::TrickleDown;
  hooks_ += root.On<Platform::ClickEvent>(
      [this](Platform::ClickEvent& click) {
        if (click.button == kLeftButton) Pressed(click.target);
      },
      kPhase);
  hooks_ += root.On<Platform::NavigationSubmitEvent>(
      [this](Platform::NavigationSubmitEvent& submit) { Pressed(submit.target); }, kPhase);
  hooks_ += root.On<Platform::ChangeEvent<std::string>>([this](Platform::ChangeEvent<std::string>&) { Typed(); },
                                                        kPhase);
}

// The handlers capture this object, so they must not outlive it.
void OriginalUiAudio::OnDestroy() { hooks_.Clear(); }

void OriginalUiAudio::Pressed(Platform::Element* target) {
  Platform::Button* button = ButtonAtOrAbove(target);
  if (button == nullptr || Silent(*button)) return;
  const int64_t frame = Platform::Runtime::Current().Get<Platform::FrameTime>().FrameCount();
  // A click and a submit on the same button in one frame give one sound. A different button in
  // that frame still gets its own.
  if (previous_.Get() == button && previousFrame_ == frame) return;
  previous_ = Platform::Ref<Platform::Element>(button);
  previousFrame_ = frame;
  PlayUi(ClickSound);
}

void OriginalUiAudio::Typed() {
  const Platform::Keyboard* keyboard = Platform::Runtime::Current().Get<Platform::InputSystem>().CurrentKeyboard();
  // Text changed by code, with no key going down in that frame, stays silent.
  if (keyboard != nullptr && keyboard->AnyKeyWasPressedThisFrame()) PlayUi(TypeSound);
}

}  // namespace Kelvox::World
