// The notifications' own rules: the unread count, the button's name and badge, the relative time.

export type NotificationKind = 'level' | 'achievement' | 'purchase' | 'reward' | 'vote' | 'announcement';

export interface NotificationItem {
  id: string;
  kind: NotificationKind;
  title: string;
  message: string;
  /** `game` for a notification from the game; anything else comes from the network's site. */
  source: string;
  /** Creation time, a date text. */
  createdAt: string;
  read: boolean;
}

export function unreadCount(items: NotificationItem[]): number {
  return items.filter((item) => !item.read).length;
}

export function notificationsLabel(unread: number): string {
  if (unread === 0) return 'Notifications';
  return `Notifications, ${unread} non lue${unread > 1 ? 's' : ''}`;
}

export function badgeText(unread: number): string {
  return unread > 9 ? '9+' : String(unread);
}

const relative = new Intl.RelativeTimeFormat('fr-FR', { numeric: 'auto' });

/** "il y a 1 minute", "hier"…: minutes under an hour, hours under a day, then days; halves go later. */
export function relativeTime(createdAt: string, now: number): string {
  const minutes = Math.round((Date.parse(createdAt) - now) / 60_000);
  if (Math.abs(minutes) < 60) return relative.format(minutes, 'minute');
  const hours = Math.round(minutes / 60);
  if (Math.abs(hours) < 24) return relative.format(hours, 'hour');
  return relative.format(Math.round(hours / 24), 'day');
}
