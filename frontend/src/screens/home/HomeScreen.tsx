import { skinAnimated } from '../../logic/derive';
import { GreenBackdrop } from '../../ui/GreenBackdrop';
import { useHeld } from '../../ui/useHeld';
import { FeaturedNews } from './FeaturedNews';
import { HeroSkin } from './HeroSkin';
import { modePlayers, otherServers } from './homeFeed';
import {
  enabledModNames,
  hintText,
  modeTiles,
  modsSummary,
  selectedVersion,
  versionList,
} from './homeModel';
import type { HomePage } from './homePage';
import { ModesGrid } from './ModesGrid';
import { NewsList } from './NewsList';
import { OtherServersStrip } from './OtherServersStrip';
import './home.css';
import { PlayBlock } from './PlayBlock';
import { StatusPill } from './StatusPill';

/** The home tab: the hero with the figure and the play column, the modes, the mods summary, the news. */
export function HomeScreen({ page }: { page: HomePage }) {
  const shell = useHeld(page.shell);
  const { play } = useHeld(page.home);
  const online = useHeld(page.online);
  const settings = shell.stored!.settings;
  const busy = play.kind !== 'ready';

  const versions = versionList(shell.catalogue, shell.systemInfo);
  const tiles = modeTiles(shell.catalogue, (id) => modePlayers(online, id));
  const servers = otherServers(online, shell.stored, shell.catalogue);
  const summary = modsSummary(enabledModNames(shell.catalogue, settings));
  const start = (mode: string | null) => void page.home.play({ mode });

  return (
    <div class="screen home-screen">
      <section class="home-hero">
        <GreenBackdrop />
        <div class="hero-row">
          <div class="hero-news">
            <FeaturedNews page={page} />
          </div>
          <div class="hero-play">
            <div class="hero-figure">
              <span class="figure-shadow" aria-hidden="true" />
              <HeroSkin page={page} animate={skinAnimated(settings)} />
            </div>
            <div class="play-column">
              <PlayBlock
                play={play}
                versions={versions}
                selected={selectedVersion(versions, versions[0]?.id)}
                onPlay={() => start(null)}
                onOpenConsole={() => page.shell.setTab('console')}
              />
              <StatusPill page={page} />
            </div>
          </div>
        </div>
      </section>
      <div class="home-lower">
        <section class="home-modes" aria-labelledby="modes-title">
          <h2 id="modes-title" class="font-display section-title">
            Modes de jeu
          </h2>
          <ModesGrid tiles={tiles} busy={busy} onPlay={start} />
          {servers.length > 0 ? (
            <OtherServersStrip
              servers={servers}
              busy={busy}
              onPlayServer={(address) => void page.home.play({ server: address })}
            />
          ) : (
            <p class="home-hint">{hintText(tiles)}</p>
          )}
          <div class="mods-summary">
            <span class="mods-count">
              <span class="font-pixel">{summary.count}</span>
              <span class="muted">{summary.words}</span>
            </span>
            <span class="mods-names">{summary.names}</span>
            <button type="button" class="manage-mods" onClick={() => page.shell.setTab('mods')}>
              Gérer les mods
            </button>
          </div>
        </section>
        <NewsList page={page} />
      </div>
    </div>
  );
}
