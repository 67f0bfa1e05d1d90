/*
 * Set either switches the display outright or, under mobile mode, runs a small state machine kept
 * on the element: it records the wanted state, drops the step still pending, writes the starting
 * look and schedules one step that finishes the change. IsOpen reads the recorded state, so a
 * window counts as closed as soon as its fade-out begins, while it is still displayed.
 */
#include "world/MobilePanelMotion.h"

#include "platform/scene/Ref.h"

namespace Kelvox::World {

namespace {

using Platform::Display;
using Platform::Element;
using Platform::PickingMode;

void Restore(Element& element, const MobilePanelMotion::State& state) {
  element.SetPicking(state.Picking);
  element.SetEnabled(state.WasEnabled);
}

void SetDisplayed(Element& element, bool shown) {
  element.InlineStyle().display = shown ? Display::Flex : Display::None;
}

}  // namespace

bool MobilePanelMotion::UnderMobileMode(const Element& element) {
  for (const Element* e = element.Parent(); e != nullptr; e = e->Parent()) {
    if (e->HasClass(MobileModeClass)) return true;
  }
  return false;
}

void MobilePanelMotion::Set(Element* element, bool shown, bool immediate) {
  if (element == nullptr) return;
  if (!UnderMobileMode(*element)) {
    SetDisplayed(*element, shown);
    return;
  }
  // The first managed call always goes on, even when the window is already in the wanted state.
  // Later calls that ask for the same state stop here, so a running fade is not restarted; an
  // immediate call still passes and cuts it short.
  State& state = element->SideData<State>();
  if (!state.Made) {
    state.Made = true;
    state.Shown = element->Displayed();
    state.WasEnabled = element->Enabled();
    state.Picking = element->Picking();
  } else if (shown == state.Shown && !immediate) {
    return;
  }
  // Without this, a window reopened 100 ms into its fade-out would be hidden by the old step 55 ms
  // later.
  state.Pending.Reset();
  state.Shown = shown;
  element->EnableClass(MotionClass, !immediate);

  if (shown || immediate) {
    Restore(*element, state);
  } else {
    element->SetPicking(PickingMode::Ignore);
    element->SetEnabled(false);
  }

  Platform::Style& style = element->InlineStyle();
  if (immediate) {
    style.display = shown ? Display::Flex : Display::None;
    style.opacity = 1;
    style.scale = Rest;
    return;
  }
  style.opacity = 0;
  style.scale = Recessed;
  const Platform::Ref<Element> target(element);
  if (shown) {
    style.display = Display::Flex;
    state.Pending = element->Schedule(
        [target] {
          Element* e = target.Get();
          if (e == nullptr) return;
          Platform::Style& settled = e->InlineStyle();
          settled.opacity = 1;
          settled.scale = Rest;
          e->SideData<State>().Pending.Reset();
        },
        ShowStepMs);
  } else {
    // The window stays displayed until this step so that the fade can be seen; picking and
    // enabling come back only once it is hidden.
    state.Pending = element->Schedule(
        [target] {
          Element* e = target.Get();
          if (e == nullptr) return;
          State& settled = e->SideData<State>();
          SetDisplayed(*e, false);
          Restore(*e, settled);
          settled.Pending.Reset();
        },
        HideStepMs);
  }
}

bool MobilePanelMotion::IsOpen(const Element* element) {
  if (element == nullptr) return false;
  if (const State* state = element->FindSideData<State>(); state != nullptr && state->Made) return state->Shown;
  return element->Displayed();
}

}  // namespace Kelvox::World
