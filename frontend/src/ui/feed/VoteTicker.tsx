import { useEffect, useRef, useState } from 'preact/hooks';
import type { RecentVote } from '../../bridge/records';
import { systemClock, type Clock } from '../../logic/clock';
import { systemPrefersReducedMotion, VoteRotation } from '../../logic/feed';
import { playerHeadUrl, VOTE_URL } from '../../logic/site';

/** The title bar's latest votes, one at a time, turning every 4 s. */
export function VoteTicker({
  votes,
  onOpenLink,
  clock = systemClock,
  reducedMotion = systemPrefersReducedMotion,
}: {
  votes: RecentVote[];
  onOpenLink(url: string): void;
  clock?: Clock;
  reducedMotion?: () => boolean;
}) {
  const [, setIndex] = useState(0);
  const rotation = useRef<VoteRotation | null>(null);
  if (rotation.current === null) rotation.current = new VoteRotation(clock, reducedMotion, setIndex);
  useEffect(() => rotation.current?.setCount(votes.length), [votes.length]);
  useEffect(() => () => rotation.current?.halt(), []);

  const vote = rotation.current.shown(votes);
  if (!vote) return null;
  return (
    <button type="button" class="vote-ticker" title="Voter pour Brisel Games" onClick={() => onOpenLink(VOTE_URL)}>
      <img key={`head-${vote.player}`} class="vote-head pixelated" src={playerHeadUrl(vote.player)} alt="" />
      <span key={`text-${vote.player}`} class="vote-text">
        <b>{vote.player}</b> a voté pour le serveur
      </span>
    </button>
  );
}
