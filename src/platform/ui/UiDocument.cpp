#include "platform/ui/UiDocument.h"

#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/UiSystem.h"

namespace Kelvox::Platform {

namespace {

UiSystem& Ui() { return Runtime::Current().Get<UiSystem>(); }

}  // namespace

UiDocument::UiDocument() : UiDocument(std::make_shared<PanelSettings>()) {}

UiDocument::UiDocument(std::shared_ptr<PanelSettings> settings) : panel_(std::make_unique<Panel>(std::move(settings))) {}

UiDocument::~UiDocument() = default;

void UiDocument::Awake() {
  UiSystem& ui = Ui();
  if (!ui.HasTimeSource()) {
    // Schedules run on unscaled time; the frame clock outlives the UI service in the runtime.
    const FrameTime& time = Runtime::Current().Get<FrameTime>();
    ui.SetTimeSource([&time] { return time.UnscaledTime(); });
  }
}

void UiDocument::OnEnable() { Ui().AddPanel(*panel_); }

void UiDocument::OnDisable() {
  if (Runtime::Exists()) Ui().RemovePanel(*panel_);
}

}  // namespace Kelvox::Platform
