/*
 * Draws one login overlay at a time for whichever FacebookView the handler announces, and passes
 * its buttons to FacebookManager. Start connects to the handler's Changed signal; each value goes
 * to Show, which drops the old overlay and builds a new canvas from the handler's fields as they
 * are then. A tap calls the manager or its handler, and the picture changes only when Changed
 * fires again. view_ holds the overlay between these calls, and Update watches it for an overlay
 * that went away without Drop.
 */
#include "ui/facebook_views.h"

#include "account/facebook_login.h"
#include "platform/core/world.h"
#include "platform/render/art.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/animated_button.h"
#include "ui/popup.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

constexpr int kCanvasOrder = 19000;  // over every screen and popup, under the test services

// Built on first use and kept, so the returned reference stays good however often an overlay is
// rebuilt.
const Sprite& FacebookBadge() {
  static const Sprite s = ProceduralArt::PanelSprite(18, {0.26f, 0.4f, 0.7f, 1}, {0.2f, 0.32f, 0.6f, 1},
                                                     {1, 1, 1, 1}, 3, UiArt::kPixelsPerUnit);
  return s;
}

// Looked up afresh at each use and possibly null, so every caller tests it.
FacebookManager* Manager() { return FacebookManager::Instance; }

// A button acts only while the view it belongs to is the one up: a second tap in the frame the
// view was replaced does nothing.
template <class F>
void OnTap(AnimatedButton& button, FacebookView view, F action) {
  // The listener holds the view by value and no pointer to the component, so a tap does not depend
  // on FacebookViews still being there.
  button.onClick.AddListener([view, action] {
    FacebookManager* m = Manager();
    if (m && m->facebookUIHandler.Shown() == view) action(*m);
  });
}

}  // namespace

void FacebookProfileData::SetUserName(const std::string& name) {
  // An empty name leaves the widget as it is: one that was created hidden stays hidden.
  if (name.empty()) return;
  if (Text* t = textUserName.get()) t->text = name;
  ShowProfile();
}

void FacebookProfileData::SetProfilePic(const TexturePtr& picture) {
  Image* image = imageProfile.get();
  if (!image || !picture) return;
  image->sprite = Sprite::FromTexture(picture, 100, {0, 0});
  image->color = Color::White();
}

// Listens only while the widget is enabled. A picture that came earlier is not repeated by the
// signal, so whoever builds the widget must hand that one over itself.
void FacebookProfileData::OnEnable() {
  Ref<FacebookProfileData> self(this);
  picture_ = FacebookManager::onProPicReceived().Connect([self](TexturePtr p) {
    if (FacebookProfileData* w = self.get()) w->SetProfilePic(p);
  });
}

void FacebookProfileData::OnDisable() { picture_.Disconnect(); }

// A set id with no object behind it means something other than Drop destroyed the overlay, since
// Drop clears view_ as well.
void FacebookViews::Update() {
  // The overlay is part of the scene it was shown over: when a scene change takes it away, the
  // login it showed ends with it rather than going on unseen.
  if (static_cast<bool>(view_.id()) && !view_.get()) {
    // Cleared before the cancel, so the next Update does not take the same loss for a new one.
    view_ = ObjRef();
    if (FacebookManager* m = Manager(); m && m->facebookUIHandler.Shown() != FacebookView::None) m->CancelLogin();
  }
}

// With no manager at this point nothing is connected and the component stays idle.
void FacebookViews::Start() {
  Ref<FacebookViews> self(this);
  if (FacebookManager* m = Manager()) {
    changed_ = m->facebookUIHandler.Changed.Connect([self](FacebookView v) {
      if (FacebookViews* views = self.get()) views->Show(v);
    });
  }
}

void FacebookViews::OnDestroy() {
  changed_.Disconnect();
  Drop();
}

// Finds CloseButton, or CancelButton while connecting. Loading and Progress have neither, so the
// result is null there, as it is with no overlay.
AnimatedButton* FacebookViews::BackButton() const {
  GameObject* o = view_.get();
  return o ? FirstButtonNamed(*o, {"CloseButton", "CancelButton"}) : nullptr;
}

// Matches by the object names given in Show, so renaming a button there must be repeated here.
// Connecting, Loading and Progress give null.
AnimatedButton* FacebookViews::MainButton() const {
  GameObject* o = view_.get();
  return o ? FirstButtonNamed(*o, {"SureButton", "RetryButton", "DoneButton"}) : nullptr;
}

void FacebookViews::Drop() {
  if (GameObject* o = view_.get()) world().Destroy(*o);
  view_ = ObjRef();
}

// None ends here with the old overlay already gone; every other view is built from nothing, so no
// text or button carries over.
void FacebookViews::Show(FacebookView shown) {
  Drop();
  FacebookManager* m = Manager();
  if (shown == FacebookView::None || !m) return;
  const FacebookUIHandler& h = m->facebookUIHandler;
  World& w = world();
  World::BuildScope scope(w);
  GameObject& canvas = w.CreateObject("FacebookOverlay");
  auto& c = canvas.AddComponent<Canvas>();
  c.renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  c.order = kCanvasOrder;
  RectTransform::Of(canvas);
  view_ = ObjRef(canvas);
  Transform* root = &canvas.transform();
  GameObject& dim = ui::Fill(w, "Dim", root);
  ui::AddImage(dim, Sprite{}, {0, 0, 0, 0.6f}).raycastTarget = true;  // takes every touch

  GameObject& panel = ui::Node(w, "Panel", root, {0.5f, 0.5f}, {480, 520}, {0, 20});
  ui::AddImage(panel, UiArt::PopupPanel(), Color::White(), true);
  Transform* p = &panel.transform();
  GameObject& badge = ui::Node(w, "FacebookBadge", p, {0.5f, 1}, {230, 54}, {0, -40});
  ui::AddImage(badge, FacebookBadge(), Color::White(), true);
  ui::Label(w, "Text", &badge.transform(), "facebook", {220, 48}, {0, 2}, ui::TitleText(30));

  auto title = [&](const std::string& text) { ui::Label(w, "Title", p, text, {440, 56}, {0, 150}, ui::DarkText(38)); };
  // The defaults suit a view with a single text; views that stack several give each its own height
  // and size.
  auto body = [&](const std::string& text, float y = 40, float size = 26) {
    ui::Label(w, "Body", p, text, {440, 150}, {0, y}, ui::DarkText(size));
  };
  auto tap = [&](AnimatedButton& button, auto action) { OnTap(button, shown, action); };
  // Each view passes its own action, because closing the confirmation or the success view is the
  // manager's business, while the failed view is merely dismissed.
  auto close = [&](auto action) {
    tap(ui::RoundButton(w, "CloseButton", p, ButtonStyle::Red, UiArt::IconClose(), {-14, -14}, 56, {1, 1}), action);
  };

  switch (shown) {
    case FacebookView::None: break;
    case FacebookView::Login:
      title("Log in with Facebook");
      body("Keep your levels and boosters\nsafe in the cloud.");
      tap(ui::Button(w, "SureButton", p, ButtonStyle::Blue, {260, 76}, {0, -150}, "OK", 32),
            [](FacebookManager& f) { f.facebookUIHandler.DeActiveAllObject(); });
      close([](FacebookManager& f) { f.facebookUIHandler.DeActiveAllObject(); });
      break;
    case FacebookView::Connecting:
      title("Connecting...");
      // This view has two forms: before the code arrives userCode is empty, and Changed must fire
      // again with the same view for the code and address to appear.
      if (h.userCode.empty()) {
        body("Asking Facebook for a login code.");
      } else {
        body("On your phone or computer, open\n" + h.verificationUri + "\nand enter this code:", 70, 24);
        GameObject& code = ui::Node(w, "CodeBox", p, {0.5f, 0.5f}, {340, 90}, {0, -40});
        ui::AddImage(code, UiArt::InsetPanel(), Color::White(), true);
        ui::Label(w, "Code", &code.transform(), h.userCode, {330, 80}, {0, 0}, ui::DarkText(48));
        body("Waiting for you to approve...", -110, 22);
      }
      tap(ui::Button(w, "CancelButton", p, ButtonStyle::Red, {260, 76}, {0, -190}, "Cancel", 32),
          [](FacebookManager& f) { f.CancelLogin(); });
      break;
    // Has no button at all, so it stays until the handler announces another view.
    case FacebookView::Loading:
      title("Loading...");
      body("Bringing your progress\nto the cloud.");
      break;
    case FacebookView::Failed:
      if (h.failure == FacebookUIHandler::Failure::DamagedCloudCopy) {
        title("Cloud copy damaged");
        body("Your cloud copy could not be read.\nYour progress on this device\nis kept as it is.");
      } else {
        title("Login failed");
        body("We could not log you in.\nCheck your connection\nand try again.");
      }
      tap(ui::Button(w, "RetryButton", p, ButtonStyle::Green, {260, 76}, {0, -150}, "Retry", 32),
            [](FacebookManager& f) { f.LoginToFb(); });
      close([](FacebookManager& f) { f.facebookUIHandler.DeActiveAllObject(); });
      break;
    case FacebookView::Success: {
      title("Logged in!");
      GameObject& profile = ui::Node(w, "ProfileWidget", p, {0.5f, 0.5f}, {420, 140}, {0, 40});
      auto& widget = profile.AddComponent<FacebookProfileData>();
      GameObject& frame = ui::Node(w, "Picture", &profile.transform(), {0.5f, 0.5f}, {110, 110}, {-140, 0});
      widget.imageProfile = Ref<Image>(ui::AddImage(frame, UiArt::RoundButton(ButtonStyle::Grey)));
      ui::LabelStyle left = ui::DarkText(28);
      left.alignment = TextAnchor::MiddleLeft;
      widget.textUserName = Ref<Text>(ui::Label(w, "Name", &profile.transform(), "", {260, 60}, {60, 0}, left));
      // Hidden first, because SetUserName shows the widget only for a name that is not empty.
      profile.SetActive(false);
      widget.SetUserName(m->myFbUserData.name);
      // A picture received before this widget existed is set here; a later one comes through the
      // signal connected in OnEnable.
      if (m->proPicSprite) widget.SetProfilePic(m->proPicSprite);
      body("Your progress is saved in the cloud.", -60, 22);
      tap(ui::Button(w, "DoneButton", p, ButtonStyle::Green, {260, 76}, {0, -150}, "Done", 32),
            [](FacebookManager& f) { f.OnSuccessViewClosed(); });
      close([](FacebookManager& f) { f.OnSuccessViewClosed(); });
      break;
    }
    case FacebookView::Progress: {
      title("Choose your progress");
      const auto& s = h.syncFigures;
      // Gives, for level 12, 340 coins, 5 boosters and 30 stars, "Cloud: level 12", then "340
      // coins, 5 boosters, 30 stars" on the next line. A negative star count leaves the stars out.
      auto side = [](const char* where, int level, int coins, int boosters, int stars) {
        std::string line = std::string(where) + ": level " + std::to_string(level) + "\n" + std::to_string(coins) +
                           " coins, " + std::to_string(boosters) + " boosters";
        if (stars >= 0) line += ", " + std::to_string(stars) + " stars";
        return line;
      };
      body("Each side has something the other lacks.\nWhich one do you keep?", 95, 22);
      body(side("Cloud", s.serverLevel, s.serverCoins, s.serverBoosters, s.serverStars) + "\n" +
               side("This device", s.deviceLevel, s.deviceCoins, s.deviceBoosters, s.deviceStars),
           -5, 24);
      tap(ui::Button(w, "ServerButton", p, ButtonStyle::Blue, {200, 76}, {-110, -150}, "Cloud", 30),
            [](FacebookManager& f) { f.OnSyncChoice(TransmissionType::ServerToDevice); });
      tap(ui::Button(w, "DeviceButton", p, ButtonStyle::Orange, {200, 76}, {110, -150}, "Device", 30),
            [](FacebookManager& f) { f.OnSyncChoice(TransmissionType::DeviceToServer); });
      break;
    }
    case FacebookView::Confirmation:
      title("Are you sure?");
      // Any value but ServerToDevice reads as the device replacing the cloud, so a further
      // transmission type would need its own text.
      body(h.transmissionType == TransmissionType::ServerToDevice
               ? "The level, coins, boosters and stars\non this device are replaced\nby the cloud's."
               : "The level, coins, boosters and stars\nin the cloud are replaced\nby this device's.");
      tap(ui::Button(w, "SureButton", p, ButtonStyle::Green, {260, 76}, {0, -150}, "Sure", 32),
            [](FacebookManager& f) { f.OnConfirmationSure(); });
      close([](FacebookManager& f) { f.OnConfirmationClose(); });
      break;
  }
}

}  // namespace bg
