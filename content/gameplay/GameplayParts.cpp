/*
 * Keeps one process-wide set of flat-coloured materials and attaches meshes to objects.
 * Materials::Create fills a static palette, and the accessors hand out shared pointers from it, so
 * objects built with the same accessor refer to one Material and a change to it shows on all of
 * them. Create must run before a builder asks for a material, since until then the accessors
 * return null.
 */
#include "content/gameplay/GameplayParts.h"

#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"

namespace content::gameplay {

using engine::Material;
using engine::Rgb;

namespace {

// A new material needs a field here, a line in Create and an accessor.
struct Palette {
  std::shared_ptr<Material> hull, deck, stripe, glass, gunmetal, wood, tracer, sand, grass, rock, trunk, fronds;
  Materials::Skin gunner;
};
// Built on the first call and returned by reference, so Create and the accessors work on the same
// palette.
Palette& Shared() {
  static Palette p;
  return p;
}

std::shared_ptr<Material> Make(const char* name, engine::Color c, float gloss = 0.1f) {
  auto m = Material::Create(c, gloss);
  m->name = name;
  return m;
}

}  // namespace

void Materials::Create() {
  Palette& p = Shared();
  // The hull stands for the whole set: it is null only before the first run, so a repeated
  // registration keeps the pointers already handed out.
  if (p.hull) return;  // plain colours without textures: one set serves every engine
  p.hull = Make("Player Hull", Rgb(236, 240, 244), 0.35f);
  p.deck = Make("Deck", Rgb(176, 128, 82), 0.05f);
  p.stripe = Make("Stripe", Rgb(28, 120, 210), 0.3f);
  p.glass = Make("Glass", Rgb(150, 205, 235, 150), 0.8f);
  // The fourth colour value is the alpha, 150 of 255 or about 59% opaque; it needs a blending mode
  // to show.
  p.glass->blend = engine::BlendMode::Transparent;
  p.gunmetal = Make("Gunmetal", Rgb(52, 56, 62), 0.5f);
  p.wood = Make("Wood", Rgb(120, 76, 40), 0.05f);
  p.tracer = Make("Tracer", Rgb(255, 226, 120));
  // Keeps its full colour whatever the scene's lighting.
  p.tracer->unlit = true;
  p.sand = Make("Sand", Rgb(238, 216, 160), 0.0f);
  p.grass = Make("Grass", Rgb(104, 178, 74), 0.0f);
  p.rock = Make("Rock", Rgb(134, 128, 122), 0.05f);
  p.trunk = Make("Trunk", Rgb(142, 102, 62), 0.0f);
  p.fronds = Make("Fronds", Rgb(56, 150, 66), 0.05f);
  p.gunner.head = Make("Gunner Head", Rgb(232, 186, 150), 0.1f);
  p.gunner.body = Make("Gunner Body", Rgb(70, 110, 70), 0.05f);
}

std::shared_ptr<Material> Materials::PlayerHull() { return Shared().hull; }
std::shared_ptr<Material> Materials::Deck() { return Shared().deck; }
std::shared_ptr<Material> Materials::Stripe() { return Shared().stripe; }
std::shared_ptr<Material> Materials::Glass() { return Shared().glass; }
std::shared_ptr<Material> Materials::Gunmetal() { return Shared().gunmetal; }
std::shared_ptr<Material> Materials::Wood() { return Shared().wood; }
std::shared_ptr<Material> Materials::Tracer() { return Shared().tracer; }
std::shared_ptr<Material> Materials::Sand() { return Shared().sand; }
std::shared_ptr<Material> Materials::Grass() { return Shared().grass; }
std::shared_ptr<Material> Materials::Rock() { return Shared().rock; }
std::shared_ptr<Material> Materials::Trunk() { return Shared().trunk; }
std::shared_ptr<Material> Materials::Fronds() { return Shared().fronds; }
Materials::Skin Materials::GunnerSkin() { return Shared().gunner; }

// The single-material overload in the header wraps its material in a one-element list and ends up
// here.
void AddMesh(engine::GameObject* o, std::shared_ptr<engine::Mesh> mesh,
             std::vector<std::shared_ptr<engine::Material>> materials) {
  o->AddComponent<engine::MeshRenderer>(std::move(mesh), std::move(materials));
}

}  // namespace content::gameplay
