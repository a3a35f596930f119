// Island templates: sand, grass and rock with palms and boulders. They are modelled ten
// times too large, as the island spawner shrinks each copy to a tenth; the root stands
// at the waterline (y = 0), which the spawner keeps.
#include <memory>
#include <string>
#include <vector>

#include "content/gameplay/GameplayContent.h"
#include "content/gameplay/GameplayParts.h"
#include "engine/core/Resources.h"
#include "engine/render/Meshes.h"

namespace content::gameplay {

using engine::GameObject;
using engine::Vector3;

namespace {

struct PalmSpot {
  Vector3 at;        // on the island (template units)
  float height;      // of the palm
  float yawDegrees;  // which way it leans
};
struct RockSpot {
  Vector3 at;
  Vector3 size;
};
struct IslandSpec {
  const char* name;
  engine::IslandDef shape;
  std::vector<PalmSpot> palms;
  std::vector<RockSpot> rocks;
};

const IslandSpec& Layout(int index) {
  static const IslandSpec islands[] = {
      {"Palm Island", {.radius = 80, .height = 26, .sides = 14, .seed = 3},
       {{{-14, 20, 6}, 62, 30}, {{10, 22, -12}, 70, 140}, {{24, 12, 18}, 55, 250}},
       {{{-50, 2, -30}, {16, 12, 14}}, {{56, 1, 20}, {12, 9, 12}}}},
      {"Rock Island", {.radius = 64, .height = 38, .sides = 11, .seed = 17},
       {{{-8, 30, 4}, 58, 200}},
       {{{-40, 6, 26}, {22, 20, 20}}, {{30, 14, -22}, {26, 26, 22}}, {{46, 2, 34}, {14, 10, 12}}}},
      {"Twin Palms", {.radius = 48, .height = 14, .sides = 12, .seed = 29},
       {{{-10, 12, 0}, 66, 60}, {{8, 12, 6}, 58, 300}},
       {{{34, 1, -18}, {12, 8, 10}}}},
  };
  return islands[index];
}

// An island's meshes, built once when its template is registered: every copy the
// spawner makes draws the same ones.
struct IslandMeshes {
  std::shared_ptr<engine::Mesh> island;
  std::vector<std::shared_ptr<engine::Mesh>> palms;  // one per palm spot
  std::shared_ptr<engine::Mesh> rock;                // the unit boulder, scaled per spot
};

IslandMeshes BuildMeshes(const IslandSpec& island) {
  IslandMeshes m{engine::Meshes::Island(island.shape), {}, engine::Meshes::Sphere(0.5f, 6, 4)};
  int n = 0;
  for (const PalmSpot& p : island.palms)
    m.palms.push_back(engine::Meshes::Palm({.height = p.height, .lean = p.height * 0.14f, .fronds = 7,
                                            .seed = std::uint32_t(island.shape.seed * 10 + ++n)}));
  return m;
}

GameObject* BuildIsland(const IslandSpec& island, const IslandMeshes& meshes) {
  GameObject* root = GameObject::Create(island.name);
  AddMesh(root, meshes.island, {Materials::Sand(), Materials::Grass(), Materials::Rock()});
  int n = 0;
  for (const PalmSpot& p : island.palms) {
    GameObject* palm = GameObject::Create("Palm " + std::to_string(++n));
    palm->transform()->SetParent(root->transform(), false);
    palm->transform()->SetLocalPosition(p.at);
    palm->transform()->SetLocalEulerAngles({0, p.yawDegrees, 0});
    AddMesh(palm, meshes.palms[std::size_t(n - 1)], {Materials::Trunk(), Materials::Fronds()});
  }
  n = 0;
  for (const RockSpot& r : island.rocks) {
    GameObject* rock = GameObject::Create("Rock " + std::to_string(++n));
    rock->transform()->SetParent(root->transform(), false);
    rock->transform()->SetLocalPosition(r.at);
    rock->transform()->SetLocalEulerAngles({float(17 * n), float(53 * n), float(11 * n)});
    rock->transform()->SetLocalScale(r.size);
    AddMesh(rock, meshes.rock, Materials::Rock());
  }
  return root;
}

}  // namespace

void RegisterIslands() {
  for (int i = 0; i < int(std::size(kIslandPaths)); ++i) {
    const IslandSpec& island = Layout(i);
    engine::Resources::RegisterTemplate(std::string(kIslandPaths[i]),
                                        [&island, meshes = BuildMeshes(island)] { return BuildIsland(island, meshes); });
  }
}

}  // namespace content::gameplay
