#pragma once
// The Facebook login's overlays, drawn in code over every screen: connecting (with the code to
// enter and the address), loading, failed (retry, close), success (done, close), the data-sync
// view with the two records and its confirmation. Which one is up is FacebookUIHandler's to
// say; this component only draws it and passes the buttons on.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "platform/render/texture.h"

namespace bg {

class AnimatedButton;
class FacebookManager;
class Image;
class Text;
enum class FacebookView;

// The profile widget: the player's name and picture.
class FacebookProfileData : public Component {
 public:
  Ref<Text> textUserName;
  Ref<Image> imageProfile;

  void ShowProfile() { gameObject().SetActive(true); }
  void HideProfile() { gameObject().SetActive(false); }
  // Ignored when empty; otherwise sets the name and shows the widget.
  void SetUserName(const std::string& name);
  void SetProfilePic(const TexturePtr& picture);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Connection picture_;
};

class FacebookViews : public Component {
 public:
  // The overlay on screen, or null.
  GameObject* view() const { return view_.get(); }
  // The buttons Escape (a phone's or the browser's back) and Enter press while the overlay is up:
  // its close or Cancel, and its one main button (none where the player must choose a side).
  AnimatedButton* BackButton() const;
  AnimatedButton* MainButton() const;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Show(FacebookView view);
  void Drop();

  Connection changed_;
  ObjRef view_;
};

}  // namespace bg
