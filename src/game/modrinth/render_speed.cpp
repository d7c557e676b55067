// How fast this machine renders descriptions, measured once per process on a fixed README before
// any allowance is counted: the libraries' set-up (their first call) is paid there, and a
// machine slower than the one the allowance was set on gets an allowance as much longer.
#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"
#include "game/modrinth/render_budget.hpp"

namespace daredove::modrinth {

namespace {

// A short README of the usual shapes.
constexpr std::string_view reference_body = R"(# Lumen

<p align="center"><img src="https://cdn.example/banner.png" alt="Lumen" width="640"></p>

Lumen est un mod d'**optimisation** qui _réduit_ le temps de chaque tick. Voir [le wiki](/wiki)
et ~~l'ancienne page~~ la [FAQ](https://lumen.example/faq).

## Fonctions

- Moins d'allocations dans la boucle du serveur
  - cache des entités
  - chemins plus courts
- Compatible avec la plupart des mods
1. Installe le chargeur
2. Copie le fichier dans `mods/`

> Les réglages se trouvent dans `config/lumen.json`.

| Option | Valeur | Effet |
|:--|:-:|--:|
| `ticks` | 20 | cadence |
| `cache` | vrai | mémoire |

```json
{ "ticks": 20, "cache": true }
```

<details><summary>Journal</summary><ul><li>1.2 : corrections</li><li>1.1 : cache</li></ul></details>
)";

// What the reference takes on the machine the allowance was set on (the cheapest of several
// renderings once the first has been done), and how much slower a machine may be before its
// allowance grows; an allowance grows at most this many times.
constexpr std::chrono::microseconds reference_cost{200};
constexpr double slower_without_change = 2.0;
constexpr double most_growth = 16.0;

std::chrono::nanoseconds reference_rendering() {
    const auto start = RenderBudget::thread_cpu_time();
    const auto unbounded = start + std::chrono::hours(1);
    if (const auto html = markdown_to_html(reference_body, unbounded)) {
        sanitize_within_bounds(*html, "https://modrinth.com/", unbounded);
    }
    return RenderBudget::thread_cpu_time() - start;
}

double measured_speed_factor() {
    reference_rendering();  // the set-up
    std::chrono::nanoseconds cheapest = reference_rendering();
    for (int round = 0; round < 4; ++round) cheapest = std::min(cheapest, reference_rendering());
    return render_speed_factor(cheapest, reference_cost);
}

}  // namespace

double render_speed_factor(std::chrono::nanoseconds measured, std::chrono::nanoseconds reference) {
    const double slower = std::chrono::duration<double>(measured) /
                          std::chrono::duration<double>(reference);
    return slower <= slower_without_change ? 1.0 : std::min(slower, most_growth);
}

std::chrono::nanoseconds description_cpu_allowance(std::size_t input_bytes) {
    static const double factor = measured_speed_factor();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        render_cpu_allowance(input_bytes) * factor);
}

}  // namespace daredove::modrinth
