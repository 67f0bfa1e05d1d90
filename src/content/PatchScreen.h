#pragma once
// The full-screen patch UI: a title, a status line, a progress bar with its percentage and two action buttons,
// kept inside the device's safe area. The patcher shows its own; the online panel shows more on the same root.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Rect.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec2.h"
#include "platform/ui/Button.h"
#include "platform/ui/Element.h"
#include "platform/ui/Label.h"

namespace Kelvox::Network {

class PatchScreen : public Platform::Element {
 public:
  static constexpr std::string_view ScreenName = "patch-screen";
  static constexpr std::string_view StyleSheet = "TamskoPatchScreen";
  static constexpr std::string_view BackdropTexture = "TamskoPatchBackdrop";
  static constexpr std::string_view LogoTexture = "TamskoPatchLogo";
  static constexpr std::string_view LogoFallback = "TAMSKO";
  static constexpr std::string_view BackgroundCaption = "Continuă în fundal";
  static constexpr std::string_view IndeterminateText = "—";
  static constexpr int32_t IndeterminatePercent = -1;

  // `continueInBackground` is what the background button does (the download bridge sends the app's task to the
  // background); without one the button does nothing. Absent optional resources leave their parts plain.
  explicit PatchScreen(std::function<void()> continueInBackground = {});
  ~PatchScreen() override;
  PatchScreen(const PatchScreen&) = delete;
  PatchScreen& operator=(const PatchScreen&) = delete;

  void Show();
  void Hide();
  void SetTitle(std::string text);
  // The patch routines' report callback.
  void SetStatus(std::string text);
  // The patch routines' progress callback: a value from 0 to 1 shows its whole percent (above 1 shows 100); a
  // negative or non-finite value shows the indeterminate bar. A value showing the percent already shown redraws
  // nothing.
  void SetProgress(float value);
  // The patch routines' background callback.
  void ShowBackground(bool visible);
  // Shows or hides the primary action; its caption and click are the caller's.
  void ShowPrimary(bool visible);
  // Hidden until a caller gives it a caption and a click and shows it.
  Platform::Button& Primary() { return *primary_; }
  Platform::Button& Background() { return *background_; }

  // Keeps the content inside the runtime screen's safe area; called again whenever this element's geometry
  // changes. Without a runtime nothing happens.
  void ApplySafeArea();
  // The safe area in pixels with its origin at the bottom left of a screen of `screenPixels`; a screen without
  // width or height leaves the insets as they are.
  void ApplySafeArea(Platform::Rect safeArea, Platform::Vec2 screenPixels);

  const std::string& Title() const { return title_->Text(); }
  const std::string& Status() const { return message_->Text(); }
  const std::string& Percentage() const { return percentage_->Text(); }
  int32_t DisplayedPercent() const { return displayedPercent_; }

 protected:
  void OnGeometryChanged() override { ApplySafeArea(); }

 private:
  // Gives a new child its style class and appends it to `parent`.
  template <class T = Platform::Element, class... A>
  static T& Add(Platform::Element& parent, std::string_view styleClass, A&&... arguments) {
    T& child = parent.Add<T>(std::forward<A>(arguments)...);
    child.AddClass(styleClass);
    return child;
  }
  void BuildLogo(Platform::Element& safeArea);

  Platform::Element* safeArea_ = nullptr;
  Platform::Element* fill_ = nullptr;
  Platform::Label* title_ = nullptr;
  Platform::Label* message_ = nullptr;
  Platform::Label* percentage_ = nullptr;
  // -2 until the first SetProgress, so that it always draws.
  int32_t displayedPercent_ = -2;
  Platform::Button* primary_ = nullptr;
  Platform::Button* background_ = nullptr;
  std::function<void()> continueInBackground_{};
  Platform::Subscription backgroundClick_{};
};

}  // namespace Kelvox::Network
