import { Bell, Gift, Megaphone, ShoppingBag, Star, Trophy, Vote } from 'lucide-preact';
import { PopoverList } from '../../ui/PopoverList';
import {
  badgeText,
  notificationsLabel,
  relativeTime,
  unreadCount,
  type NotificationItem,
  type NotificationKind,
} from './notifications';

const KINDS: Record<NotificationKind, { Icon: typeof Star; color: string }> = {
  level: { Icon: Star, color: 'var(--accent)' },
  achievement: { Icon: Trophy, color: 'var(--accent)' },
  purchase: { Icon: ShoppingBag, color: 'var(--primary)' },
  reward: { Icon: Gift, color: 'var(--primary)' },
  vote: { Icon: Vote, color: 'var(--primary)' },
  announcement: { Icon: Megaphone, color: '#8fb8f5' },
};

interface NotificationsPanelProps {
  items: NotificationItem[];
  onOpen(item: NotificationItem): void;
  onReadAll(): void;
  defaultOpen?: boolean;
  /** Milliseconds since 1970, for the relative times. */
  now?: () => number;
}

/** The bell of the title bar and its popover of notifications. */
export function NotificationsPanel({ items, onOpen, onReadAll, defaultOpen, now = Date.now }: NotificationsPanelProps) {
  const unread = unreadCount(items);
  return (
    <PopoverList
      label="Notifications"
      class="notifications-popover mc-frame"
      sideOffset={8}
      defaultOpen={defaultOpen}
      button={{
        class: 'notifications-button',
        label: notificationsLabel(unread),
        title: 'Notifications',
        content: (
          <>
            <Bell size={18} />
            {unread > 0 && <span class="notifications-badge font-pixel">{badgeText(unread)}</span>}
          </>
        ),
      }}
    >
      <div class="notifications-header">
        <h2 class="font-display">Notifications</h2>
        {unread > 0 && (
          <button type="button" class="text-button" onClick={onReadAll}>
            Tout marquer comme lu
          </button>
        )}
      </div>
      {items.length === 0 ? (
        <p class="notifications-empty">Aucune notification pour le moment.</p>
      ) : (
        <div class="notifications-list">
          {items.map((item) => {
            const { Icon, color } = KINDS[item.kind] ?? KINDS.announcement;
            return (
              <button
                key={item.id}
                type="button"
                class={`notification-item${item.read ? '' : ' unread'}`}
                onClick={() => onOpen(item)}
              >
                <span class="mc-slot notification-icon" style={{ color }}>
                  <Icon size={16} />
                </span>
                <span class="notification-texts">
                  <span class="notification-title">
                    <span class="notification-title-text">{item.title}</span>
                    {!item.read && <span class="unread-dot" role="img" aria-label="Non lue" />}
                  </span>
                  <span class="notification-message">{item.message}</span>
                  <span class="notification-meta">
                    {item.source === 'game' ? 'En jeu' : 'Site'} · {relativeTime(item.createdAt, now())}
                  </span>
                </span>
              </button>
            );
          })}
        </div>
      )}
    </PopoverList>
  );
}
