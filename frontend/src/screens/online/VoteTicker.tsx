import { useEffect, useRef, useState } from 'preact/hooks';
import type { ShellController } from '../../logic/shell';
import { playerHeadUrl, VOTE_URL } from '../../logic/webAddresses';
import { useHeld } from '../../ui/useHeld';
import type { OnlineController } from './OnlineController';
import './online.css';
import { systemPrefersReducedMotion, VoteRotation } from './voteRotation';

/** What the ticker uses of the page. */
type TickerPage = { shell: ShellController; online: OnlineController };

/** The title bar's latest votes, one at a time; only with `showVotes` on and once the feed has votes. */
export function VoteTicker({ page }: { page: TickerPage }) {
  const { votes } = useHeld(page.online).feed;
  const { stored, profile } = useHeld(page.shell);
  if (!votes || !profile || !stored?.settings.showVotes) return null;
  return <VoteButton page={page} votes={votes} />;
}

function VoteButton({ page, votes }: { page: TickerPage; votes: { player: string }[] }) {
  const [, redraw] = useState(0);
  const rotation = useRef<VoteRotation | null>(null);
  if (rotation.current === null) {
    rotation.current = new VoteRotation(page.online.clock, systemPrefersReducedMotion, redraw);
  }
  useEffect(() => rotation.current?.setCount(votes.length), [votes.length]);
  useEffect(() => () => rotation.current?.halt(), []);

  const vote = rotation.current.shown(votes);
  if (!vote) return null;
  return (
    <button
      type="button"
      class="vote-ticker"
      title="Voter pour Brisel Games"
      onClick={() => page.shell.openLink(VOTE_URL)}
    >
      <img key={`head-${vote.player}`} class="vote-head pixelated" src={playerHeadUrl(vote.player)} alt="" />
      <span key={`text-${vote.player}`} class="vote-text">
        <b>{vote.player}</b> a voté pour le serveur
      </span>
    </button>
  );
}
