#pragma once
// The scene component that carries a UI tree: it owns one panel and registers it with the runtime's UiSystem
// while enabled, so device input and the UI update reach it. The tree lives as long as the component.

#include <memory>

#include "platform/scene/Component.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Platform {

class UiDocument : public Component {
 public:
  UiDocument();
  explicit UiDocument(std::shared_ptr<PanelSettings> settings);
  ~UiDocument() override;

  Element& Root() { return panel_->Root(); }
  Panel& GetPanel() { return *panel_; }
  const std::shared_ptr<PanelSettings>& Settings() const { return panel_->Settings(); }
  void SetSettings(std::shared_ptr<PanelSettings> settings) { panel_->SetSettings(std::move(settings)); }
  bool IsScript() const override { return false; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<Panel> panel_;
};

}  // namespace Kelvox::Platform
