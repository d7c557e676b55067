import { PlayerObject } from 'skinview3d';
import { Color, Mesh, type MeshStandardMaterial, PerspectiveCamera, Quaternion, Scene } from 'three';
import { beforeEach, describe, expect, it } from 'vitest';
import { attachHitReaction, type FrameScheduler, HIT_TINT_MS, TINT_OFF, TINT_ON } from '../src/logic/hitReaction';

const WIDTH = 230;
const HEIGHT = 360;

/** A viewer as the preview builds it, without a renderer: camera on the horizontal plane. */
function stubViewer() {
  const scene = new Scene();
  const camera = new PerspectiveCamera(40, WIDTH / HEIGHT);
  camera.position.set(0, 0, 4.5 + 16.5 / Math.tan((20 * Math.PI) / 180) / 0.82);
  camera.lookAt(0, 0, 0);
  const playerObject = new PlayerObject();
  playerObject.rotation.y = -0.45;
  scene.add(camera, playerObject);
  const refresh = () => {
    scene.updateMatrixWorld(true);
    camera.updateProjectionMatrix();
  };
  refresh();
  return { camera, playerObject, refresh };
}

/** Frames run when the test says, at the times it gives. */
class ManualFrames implements FrameScheduler {
  clock = 1000;
  private pending = new Map<number, (time: number) => void>();
  private next = 1;
  request(callback: (time: number) => void): number {
    this.pending.set(this.next, callback);
    return this.next++;
  }
  cancel(handle: number): void {
    this.pending.delete(handle);
  }
  now(): number {
    return this.clock;
  }
  get waiting(): number {
    return this.pending.size;
  }
  /** Runs the pending frame at `t` milliseconds after the clock's start value. */
  runAt(t: number): void {
    const callbacks = [...this.pending.values()];
    this.pending.clear();
    for (const callback of callbacks) callback(1000 + t);
  }
}

function stubCanvas() {
  const canvas = new EventTarget() as EventTarget & { getBoundingClientRect(): object };
  canvas.getBoundingClientRect = () => ({ left: 10, top: 20, width: WIDTH, height: HEIGHT });
  return canvas as unknown as HTMLCanvasElement;
}

function pointer(type: string, x: number, y: number): Event {
  return Object.assign(new Event(type), { clientX: x, clientY: y });
}

/** Client pixels of a point in the player's frame (model units, y up from its centre). */
const CENTRE_X = 10 + WIDTH / 2;
const CENTRE_Y = 20 + HEIGHT / 2;
const PX_PER_UNIT = HEIGHT / 2 / (59.8 * Math.tan((20 * Math.PI) / 180));
const at = (x: number, y: number) => [CENTRE_X + x * PX_PER_UNIT, CENTRE_Y - y * PX_PER_UNIT] as const;

function click(canvas: HTMLCanvasElement, [x, y]: readonly [number, number], moved = 0) {
  canvas.dispatchEvent(pointer('pointerdown', x, y));
  canvas.dispatchEvent(pointer('click', x + moved, y));
}

function colours(player: PlayerObject): Color[] {
  const found: Color[] = [];
  player.traverse((object) => {
    if ((object as Mesh).isMesh) found.push(((object as Mesh).material as MeshStandardMaterial).color);
  });
  return found;
}

let viewer: ReturnType<typeof stubViewer>;
let frames: ManualFrames;
let canvas: HTMLCanvasElement;
let start: Quaternion;
beforeEach(() => {
  viewer = stubViewer();
  frames = new ManualFrames();
  canvas = stubCanvas();
  start = viewer.playerObject.quaternion.clone();
});

describe('hit reaction', () => {
  it('a hit on the body tints, knocks back, hops and returns to where it stood', () => {
    attachHitReaction(viewer, canvas, true, frames);
    click(canvas, at(0, 2));
    expect(frames.waiting).toBe(1);
    expect(colours(viewer.playerObject).every((c) => c.equals(TINT_ON.color))).toBe(true);

    frames.runAt(140);
    const { position } = viewer.playerObject;
    expect(position.z).toBeLessThan(-3); // away from the camera
    expect(Math.abs(position.x)).toBeLessThan(0.5); // straight back from the centre line
    expect(position.y).toBeGreaterThan(2.5);
    expect(viewer.playerObject.quaternion.angleTo(start)).toBeGreaterThan(0.01);

    frames.runAt(HIT_TINT_MS);
    expect(colours(viewer.playerObject).every((c) => c.equals(TINT_OFF.color))).toBe(true);
    frames.runAt(740);
    expect(position.toArray()).toEqual([0, 0, 0]);
    expect(viewer.playerObject.quaternion.equals(start)).toBe(true);
    expect(frames.waiting).toBe(0);
  });

  it.each([
    { side: 'right', x: 5.5, away: -1 },
    { side: 'left', x: -5.5, away: 1 },
  ])('a hit on the $side as the viewer sees it pushes back and to the other side', ({ x, away }) => {
    attachHitReaction(viewer, canvas, true, frames);
    click(canvas, at(x, 2));
    expect(frames.waiting).toBe(1);
    frames.runAt(280);
    const { position } = viewer.playerObject;
    expect(Math.sign(position.x)).toBe(away);
    expect(Math.abs(position.x)).toBeGreaterThan(1.5);
    expect(position.z).toBeLessThan(-2.5);
  });

  it('ignores drags, misses, and clicks while a reaction runs', () => {
    attachHitReaction(viewer, canvas, true, frames);
    click(canvas, at(0, 2), 5);
    click(canvas, at(-12, 14));
    expect(frames.waiting).toBe(0);

    click(canvas, at(0, 2));
    frames.runAt(100);
    const during = viewer.playerObject.position.clone();
    click(canvas, at(4, 2));
    expect(frames.waiting).toBe(1);
    frames.runAt(100);
    expect(viewer.playerObject.position.equals(during)).toBe(true); // not restarted
    frames.runAt(740);
    click(canvas, at(0, 2));
    expect(frames.waiting).toBe(1); // a new one may start
  });

  it('without motion only tints, for 500 ms', () => {
    attachHitReaction(viewer, canvas, false, frames);
    click(canvas, at(0, 2));
    frames.runAt(200);
    expect(viewer.playerObject.position.toArray()).toEqual([0, 0, 0]);
    expect(viewer.playerObject.quaternion.equals(start)).toBe(true);
    expect(colours(viewer.playerObject)[0].equals(TINT_ON.color)).toBe(true);
    frames.runAt(HIT_TINT_MS);
    expect(colours(viewer.playerObject)[0].equals(TINT_OFF.color)).toBe(true);
    expect(frames.waiting).toBe(0);
  });

  it('removing it cancels the running frame and stops listening', () => {
    const remove = attachHitReaction(viewer, canvas, true, frames);
    click(canvas, at(0, 2));
    remove();
    expect(frames.waiting).toBe(0);
    click(canvas, at(0, 2));
    expect(frames.waiting).toBe(0);
  });
});
