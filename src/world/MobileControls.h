#pragma once
// The touch HUD, built in code on the root of the scene's UI document: a safe-area container with the movement
// stick, the attack button, shortcut dock, quick links, potions, premium-shop button and a command menu; a few
// document windows are pulled into the container. Every button becomes one Command handed to the sink. Once a
// frame the same object turns the touches (and, on the desktop build, the left mouse button) into one Frame,
// keeps the container inside the screen's safe area and shows a frame-rate read-out. A plain object, main
// thread only; every hook it registers is released by Dispose and by the destructor.
//
// Sources: construction, world state and commands in MobileControls.cpp; gesture reading in
// MobileControls.Read.cpp; safe area, frame rate and level badges in MobileControls.Layout.cpp.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Rect.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec2.h"
#include "platform/input/Touchscreen.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Element.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "world/MobilePanelMotion.h"

namespace Kelvox::World {

class MobileControls {
 public:
  // Gesture thresholds, in panel units where they are distances.
  static constexpr float TapSlop = 12;
  static constexpr float StickDeadZone = 0.14f;
  static constexpr float StickRadiusShare = 0.36f;
  static constexpr double TapSeconds = 0.38;
  static constexpr float OrbitFactor = 2.2f;
  static constexpr float ZoomFactor = 0.025f;
  // The finger id of the mouse on the desktop build. Touch ids start at 1, so neither this nor the free-slot
  // marker 0 is ever a touch.
  static constexpr int32_t MouseControl = std::numeric_limits<int32_t>::min();

  // Names and classes other panels look windows and buttons up by.
  static constexpr std::string_view MobileModeClass = MobilePanelMotion::MobileModeClass;
  static constexpr std::string_view SafeName = "touch-safe";
  static constexpr std::string_view StickName = "touch-stick";
  static constexpr std::string_view AttackName = "touch-attack";
  static constexpr std::string_view SideName = "touch-side";
  static constexpr std::string_view SuppliesName = "touch-supplies";
  static constexpr std::string_view HpPotionName = "touch-hp-potion";
  static constexpr std::string_view SpPotionName = "touch-sp-potion";
  static constexpr std::string_view HpCountName = "touch-hp-count";
  static constexpr std::string_view SpCountName = "touch-sp-count";
  static constexpr std::string_view PlayerLevelName = "touch-player-level";
  static constexpr std::string_view QuickLinkPrefix = "touch-quick-";
  static constexpr std::string_view MenuEntryPrefix = "touch-open-";
  // A class on an unnamed element inside "player-health".
  static constexpr std::string_view PortraitClass = "touch-portrait";
  static constexpr std::string_view EmptySlotClass = "touch-empty-slot";
  static constexpr std::string_view LockClass = "touch-lock";
  static constexpr std::string_view MenuOpenClass = "touch-menu-open";
  static constexpr std::string_view CollapsedClass = "touch-shortcuts-collapsed";
  static constexpr std::string_view StickHeldClass = "touch-stick-held";
  static constexpr std::string_view PressedClass = "touch-pressed";
  // Document elements the controls decorate; a document without one of them gets a warning and loses only
  // what needs it.
  static constexpr std::string_view QuickbarName = "skill-quickbar";
  static constexpr std::string_view PlayerHealthName = "player-health";
  static constexpr std::string_view HintName = "controls";
  static constexpr std::string_view MapToggleName = "toggle";
  static constexpr std::string_view OnlineToggleName = "online-toggle";

  static constexpr std::string_view NoFrameRate = "— FPS";
  static constexpr std::string_view RankTexturePattern = "MobileHud/Forged/rank_{}_generated";

  enum class Command : int32_t {
    Chat = 0,
    Inventory = 1,
    Character = 2,
    Skills = 3,
    Quests = 4,
    Emotions = 5,
    Whisper = 6,
    Friends = 7,
    HpPotion = 8,
    SpPotion = 9,
    PotionOptions = 10,
    Pvp = 11,
    Pickup = 12,
    Options = 13,
    Guild = 14,
    Switchbot = 15,
    Gifts = 16,
    PlayerShops = 17,
    PremiumShop = 18,
    Alchemy = 19,
    Reset = 20,
    ChangeCharacter = 21,
  };
  static constexpr int32_t CommandCount = 22;
  // "Chat" … "ChangeCharacter"; empty for a value outside the enumeration.
  static std::string_view CommandName(Command command);

  // One frame of touch input.
  struct Frame {
    // Stick direction and strength, length 0 to 1; x right, y forward (screen up).
    Platform::Vec2 Move{};
    // Camera orbit for this frame, panel units × OrbitFactor; y positive when the finger moves up.
    Platform::Vec2 Orbit{};
    // Screen position (pixels, origin bottom left) of a tap on the world.
    std::optional<Platform::Vec2> Tap{};
    // Change of the distance between two fingers × ZoomFactor, positive when spreading.
    float Zoom = 0;
    bool AttackPressed = false;
    bool AttackHeld = false;
    bool operator==(const Frame&) const = default;
  };

  // A world finger; Id 0 marks a free slot.
  struct Finger {
    int32_t Id = 0;
    Platform::Vec2 Point{};
    Platform::Vec2 Start{};
    double StartedAt = 0;
    bool Dragging = false;
  };

  // Whether a screen point (pixels, origin bottom left) lies over UI, so that world taps there are ignored.
  using WorldBlockTest = std::function<bool(Platform::Vec2 screen)>;
  using CommandSink = std::function<void(Command)>;

  // Builds the HUD on `root`, which must stay alive as long as the HUD is used; needs a running runtime.
  MobileControls(Platform::Element& root, WorldBlockTest blocksWorld, CommandSink command);
  ~MobileControls();
  MobileControls(const MobileControls&) = delete;
  MobileControls& operator=(const MobileControls&) = delete;

  // Once a frame: safe-area insets, then (in the world) the frame-rate read-out.
  void Layout();
  void SetWorld(bool active);
  bool InWorld() const { return inWorld_; }
  // Whether a picked element belongs to the HUD.
  bool Contains(const Platform::Element* element) const;
  // Releases the stick and the attack button and forgets both world fingers.
  void Reset();
  Frame Read(bool active);
  void ResetFrameRate();
  // The level as invariant digits (empty at 0 or below) and its rank texture as the background image.
  static void SetLevelBadge(Platform::Label* badge, int32_t level);
  // Releases every hook and turns the touch tracking off; safe to call twice.
  void Dispose();

  // The click action of every HUD button: closes the menu, releases the touches, then sends the command (outside
  // the world only Reset).
  void Run(Command command);
  void ShowMenu(bool shown, bool immediate);
  void ToggleMenu();

  // The screen point (pixels, origin bottom left) in panel units.
  Platform::Vec2 PanelPoint(Platform::Vec2 screen) const;

 private:
  // Construction steps.
  Platform::Element& MakeElement(Platform::Element& parent, std::string name, std::string_view classes,
                                 Platform::PickingMode picking);
  Platform::Button& MakeButton(Platform::Element& parent, std::string name, std::string_view tooltip,
                               std::string_view iconClasses, std::function<void()> click);
  Platform::Button& MakeDockButton(std::string name, std::string_view title, std::string_view art, Command command);
  void BuildShortcuts(Platform::Element& safe);
  void BuildStickAndAttack(Platform::Element& safe);
  void DecorateQuickbar(Platform::Element& combat);
  void BuildDock();
  void BuildPotions(Platform::Element& safe);
  void BuildMenu(Platform::Element& safe);
  Platform::Button& MakeMenuEntry(std::string_view title, Command command);
  void MoveWindow(std::string_view name);
  void AdoptDocumentToggles();
  void AdoptMenuEntry(Platform::Button* button);
  void DecoratePlayerHealth(std::unique_ptr<Platform::Label> frameRate);
  void SetHints();
  template <class T = Platform::Element>
  T* Required(std::string_view name);

  // Gesture reading.
  void Begin(int32_t id, Platform::Vec2 point, Platform::Vec2 screen, double time, Frame& frame);
  bool BeginControl(int32_t id, Platform::Vec2 point, Frame& frame);
  void UpdateStick(Platform::Vec2 point);
  static void Drag(Finger& finger, const Finger& other, Platform::Vec2 point, Frame& frame);
  void End(const Platform::Touch& touch, Platform::Vec2 point, Frame& frame);
  bool ReleaseControl(int32_t id);
  void ReadMouseControls(Frame& frame);
  void ReleaseLostTouches();
  bool BlocksWorld(Platform::Vec2 screen) const;
  bool Attached() const;

  // Layout.
  void ApplySafeArea(Platform::Rect area);
  void SampleFrameRate();

  Platform::Ref<Platform::Element> root_;
  Platform::Ref<Platform::Element> safe_;
  Platform::Ref<Platform::Element> stick_;
  Platform::Ref<Platform::Element> knob_;
  Platform::Ref<Platform::Element> attack_;
  Platform::Ref<Platform::Element> menu_;
  Platform::Ref<Platform::Element> shortcuts_;
  Platform::Ref<Platform::Element> quickbar_;
  Platform::Ref<Platform::Element> side_;
  Platform::Ref<Platform::Element> quickLinks_;
  Platform::Ref<Platform::Element> potions_;
  Platform::Ref<Platform::ScrollView> menuList_;
  Platform::Ref<Platform::Button> chat_;
  Platform::Ref<Platform::Button> pickup_;
  Platform::Ref<Platform::Button> premiumShop_;
  Platform::Ref<Platform::Label> frameRate_;
  // The read-out when the document has no "player-health" to hold it.
  std::unique_ptr<Platform::Label> looseFrameRate_;
  WorldBlockTest blocksWorld_;
  CommandSink command_;

  Finger first_{};
  Finger second_{};
  int32_t moveFinger_ = 0;
  int32_t attackFinger_ = 0;
  Platform::Vec2 move_{};

  Platform::Rect lastArea_{};
  Platform::Vec2 lastPanelSize_{};
  bool inWorld_ = false;
  double frameSampleStart_ = 0;
  int32_t sampledFrames_ = 0;
  int32_t displayedFrameRate_ = -1;

  bool tracking_ = false;
  Platform::Subscriptions hooks_;
};

}  // namespace Kelvox::World
