/*
 * Tracks whether the own player is dead and drives the health display and the restart dialog from
 * that. Receive turns world events into state, Tick times the buttons and the status line, and a
 * button click sends a restart request through the session. The dead state changes in SetDead
 * alone, which also drops a pending request. A request does not revive by itself: the dialog stays
 * until a Revived event or Dispose.
 */
#include "online/shell/OnlineLife.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "content/GameText.h"
#include "online/shell/DocumentElements.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "protocol/OnlineSession.h"
#include "world/MobileControls.h"
#include "world/MobilePanelMotion.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::Network {

namespace {

constexpr std::string_view PanelName = "life panel";
constexpr std::string_view CountdownText = "Reînviere în {0} s";
constexpr std::string_view WaitingText = "Se așteaptă răspunsul serverului…";
constexpr std::string_view NumbersText = "{0} / {1}";

}  // namespace

OnlineLife::OnlineLife(Platform::Element& document, Player player, OnlineSession& session, int32_t initialLevel)
    : player_(std::move(player)),
      session_(&session),
      time_(&Platform::Runtime::Current().Get<Platform::FrameTime>()) {
  using DocumentElements::Required;
  const bool mobile = document.HasClass(World::MobilePanelMotion::MobileModeClass);
  health_ = Required(document, HealthName, PanelName);
  fill_ = Required(document, FillName, PanelName);
  restart_ = Required(document, RestartName, PanelName);
  numbers_ = Required<Platform::Label>(document, NumbersName, PanelName);
  status_ = Required<Platform::Label>(document, StatusName, PanelName);
  // Only the touch controls make a level badge.
  levelBadge_ = mobile ? Required<Platform::Label>(document, LevelBadgeName, PanelName) : nullptr;
  here_ = Required<Platform::Button>(document, HereName, PanelName);
  town_ = Required<Platform::Button>(document, TownName, PanelName);

  // The status can show a server's text.
  if (status_) status_->SetRichText(false);
  if (mobile && fill_) mobileGauge_ = std::make_unique<MobileGauge>(*fill_, std::string(TrailName));
  World::MobileControls::SetLevelBadge(levelBadge_.Get(), initialLevel);
  if (here_) hooks_ += here_->OnClick([this] { RequestRestart(false); });
  if (town_) hooks_ += town_->OnClick([this] { RequestRestart(true); });
  if (health_) health_->InlineStyle().display = Platform::Display::Flex;
}

OnlineLife::~OnlineLife() { Dispose(); }

void OnlineLife::Dispose() {
  mobileGauge_.reset();
  // The click handlers capture this, so they are released here. A second run is harmless because
  // SetDead(false) returns at once when already alive.
  hooks_.Clear();
  SetDead(false);
  if (Platform::Element* health = health_.Get()) health->InlineStyle().display = Platform::Display::None;
}

void OnlineLife::Receive(const WorldEvent& event) {
  switch (event.Kind) {
    case WorldKind::Add:
      // Bit 0 of the value marks a character that is already dead when added: 5 has it, 4 does
      // not. A clear bit does not revive.
      if ((event.Value & 1) != 0) SetDead(true);
      break;
    case WorldKind::Dead:
      SetDead(true);
      break;
    case WorldKind::Health:
      hp_ = event.Value;
      Refresh();
      break;
    case WorldKind::MaxHealth:
      maximum_ = event.Value;
      Refresh();
      break;
    case WorldKind::Revived:
      SetDead(false);
      break;
    case WorldKind::Chat:
      if (dead_ && waiting_ && event.Type == AnswerChatType) {
        SetStatus(event.Text);
        waiting_ = false;
        // With the flag down, Tick leaves the server's line standing once the countdown is over
        // instead of blanking it.
        showingCountdown_ = false;
      }
      break;
    case WorldKind::Level:
      // The first level report only fills level_, which starts at 0, so the effect plays on a
      // later rise alone.
      if (level_ > 0 && event.Value > level_) PlayAtPlayer(LevelUpEffect);
      level_ = event.Value;
      World::MobileControls::SetLevelBadge(levelBadge_.Get(), level_);
      break;
    case WorldKind::PointEffect:
      PlayAtPlayer(event.Text);
      break;
    default:
      break;
  }
}

void OnlineLife::Tick() {
  if (mobileGauge_) mobileGauge_->Tick();
  if (!dead_) return;
  const double now = Now();
  // A request made at 12 s still waits at 16 s and is given up just after, which frees the
  // buttons.
  if (waiting_ && now - requestedAt_ > RequestSeconds) waiting_ = false;
  const double elapsed = now - diedAt_;
  if (Platform::Button* here = here_.Get()) here->SetEnabled(elapsed >= HereAfterSeconds && !waiting_);
  if (Platform::Button* town = town_.Get()) town->SetEnabled(elapsed >= TownAfterSeconds && !waiting_);
  if (elapsed < HereAfterSeconds) {
    // Rounding up keeps the count from showing 0: 7.2 s after death it reads 3. The countdown
    // takes precedence over the waiting text, even with a town request pending.
    SetStatus(GameText::F(CountdownText, static_cast<int64_t>(std::ceil(HereAfterSeconds - elapsed))));
    showingCountdown_ = true;
  } else if (waiting_) {
    SetStatus(GameText::T(WaitingText));
    showingCountdown_ = true;
  } else if (showingCountdown_) {
    SetStatus({});
    showingCountdown_ = false;
  }
}

bool OnlineLife::Blocks(const Platform::Element& element) const {
  const Platform::Element* restart = restart_.Get();
  return restart != nullptr && restart->Contains(&element);
}

void OnlineLife::SetDead(bool dead) {
  // A repeated death event neither restarts the countdown nor drops a pending request.
  if (dead == dead_) return;
  dead_ = dead;
  waiting_ = false;
  SetStatus({});
  showingCountdown_ = false;
  if (player_.setDead) player_.setDead(dead);
  World::MobilePanelMotion::Set(restart_.Get(), dead);
  if (!dead) return;
  // Death empties the bar without waiting for a Health event; the maximum is kept.
  hp_ = 0;
  Refresh();
  diedAt_ = Now();
}

void OnlineLife::Refresh() {
  if (mobileGauge_) {
    mobileGauge_->Set(hp_, maximum_, false);
  } else if (Platform::Element* fill = fill_.Get()) {
    fill->InlineStyle().width = Platform::Length::Percent(MobileGauge::Ratio(hp_, maximum_) * 100);
  }
  if (Platform::Label* numbers = numbers_.Get()) {
    // The numbers stay blank until a positive maximum is known.
    numbers->SetText(maximum_ <= 0 ? std::string() : GameText::F(NumbersText, hp_, maximum_));
  }
}

void OnlineLife::RequestRestart(bool town) {
  if (!dead_ || waiting_) return;
  // Time and flag are set before the session is called, so an answer arriving during the call
  // would already find the request pending.
  requestedAt_ = Now();
  waiting_ = true;
  session_->Restart(town);
}

void OnlineLife::SetStatus(std::string text) {
  Platform::Label* status = status_.Get();
  // Tick can call this on every frame while the player is dead, so an unchanged text is not set
  // again.
  if (status != nullptr && status->Text() != text) status->SetText(std::move(text));
}

void OnlineLife::PlayAtPlayer(std::string_view effect) const {
  auto* audio = World::OriginalMapAudio::Instance();
  const Platform::SceneObject* body = player_.body.Get();
  // Without map audio or a body the effect is skipped silently.
  if (audio != nullptr && body != nullptr) audio->PlayEffect(effect, body->Position());
}

double OnlineLife::Now() const { return time_->UnscaledTime(); }

}  // namespace Kelvox::Network
