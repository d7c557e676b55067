/**
 * The 3D preview's reaction to a click on the body: a red tint and, with motion, a knock-back
 * away from the camera that leans away from the side that was hit, with a hop and a bounce, then
 * a glide back. Works on the viewer's scene graph only, so it runs without WebGL in tests.
 */
import {
  Color,
  LinearSRGBColorSpace,
  Quaternion,
  Raycaster,
  Vector2,
  Vector3,
  type Camera,
  type Material,
  type Mesh,
  type Object3D,
} from 'three';

export const HIT_TINT_MS = 500;
export const HIT_KNOCK_MS = 280;
export const HIT_TOTAL_MS = 740;
export const HIT_PIVOT = new Vector3(0, -16, 0);

/** The colour as written, whatever the colour management in force when this module loads. */
function rawColour(hex: number): Color {
  const channel = (shift: number) => ((hex >> shift) & 0xff) / 255;
  return new Color().setRGB(channel(16), channel(8), channel(0), LinearSRGBColorSpace);
}

export const TINT_ON = { color: rawColour(0xff8f8f), emissive: rawColour(0x3a0000) };
export const TINT_OFF = { color: rawColour(0xffffff), emissive: rawColour(0x000000) };

/** A click that moved farther than this since the press was a drag that turned the model. */
const CLICK_SLOP_PX = 4;

export interface HitPose {
  push: number;
  hop: number;
  lean: number;
}

const parabola = (x: number) => 4 * x * (1 - x);

/** The pose `t` milliseconds after the hit. */
export function hitPose(t: number): HitPose {
  const bounceEnd = 1.5 * HIT_KNOCK_MS;
  let hop = 0;
  let push: number;
  if (t < HIT_KNOCK_MS) {
    hop = 3 * parabola(t / HIT_KNOCK_MS);
    push = 1 - (1 - t / HIT_KNOCK_MS) ** 3;
  } else if (t < bounceEnd) {
    hop = 0.75 * parabola((t - HIT_KNOCK_MS) / (bounceEnd - HIT_KNOCK_MS));
    push = 1;
  } else {
    push = (1 + Math.cos((Math.PI * (t - bounceEnd)) / (HIT_TOTAL_MS - bounceEnd))) / 2;
  }
  const lean = 0.17 * Math.exp(-t / 150) * Math.sin((2 * Math.PI * t) / 360);
  return { push: 4 * push, hop, lean };
}

/** What the reaction uses of the viewer. */
export interface HitViewer {
  camera: Camera;
  /** The player: its meshes are tinted, its position and orientation moved. */
  playerObject: Object3D & { skin: Object3D };
}

/** The page's frame clock; the browser's by default. */
export interface FrameScheduler {
  request(callback: (time: number) => void): number;
  cancel(handle: number): void;
  now(): number;
}

const browserFrames: FrameScheduler = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
  now: () => performance.now(),
};

function meshMaterials(root: Object3D): Material[] {
  const materials: Material[] = [];
  root.traverse((object) => {
    const mesh = object as Mesh;
    if (!mesh.isMesh) return;
    materials.push(...(Array.isArray(mesh.material) ? mesh.material : [mesh.material]));
  });
  return materials;
}

type Tintable = Material & { color?: Color; emissive?: Color };

/** Tints the player's materials red or back; does nothing when they already are. */
function materialTint(player: Object3D): (on: boolean) => void {
  const materials = meshMaterials(player) as Tintable[];
  let tinted: boolean | null = null;
  return (on: boolean) => {
    if (tinted === on) return;
    tinted = on;
    const colours = on ? TINT_ON : TINT_OFF;
    for (const material of materials) {
      material.color?.copy(colours.color);
      material.emissive?.copy(colours.emissive);
    }
  };
}

/** The knock-back: aimed once per hit, then posed at each frame, then put back. */
function knockBack(viewer: HitViewer) {
  const player = viewer.playerObject;
  // Everything a reaction works with is made once here: nothing is allocated per frame.
  const push = new Vector3();
  const side = new Vector3();
  const leanAxis = new Vector3();
  const feetShift = new Vector3();
  const lean = new Quaternion();
  const startOrientation = new Quaternion();
  return {
    /** Away from the camera, turned away from the side of the body that `hit` is on. */
    aim(hit: Vector3) {
      push.copy(viewer.camera.position).setY(0).normalize().negate();
      side.set(-push.z, 0, push.x);
      const k = Math.min(1, Math.max(-1, hit.dot(side) / 6));
      push.addScaledVector(side, -0.8 * k).normalize();
      leanAxis.set(push.z, 0, -push.x);
      startOrientation.copy(player.quaternion);
    },
    pose(t: number) {
      const pose = hitPose(t);
      lean.setFromAxisAngle(leanAxis, pose.lean);
      player.quaternion.multiplyQuaternions(lean, startOrientation);
      feetShift.copy(HIT_PIVOT).applyQuaternion(lean).sub(HIT_PIVOT);
      player.position.copy(push).multiplyScalar(pose.push).sub(feetShift);
      player.position.y = pose.hop - feetShift.y;
    },
    reset() {
      player.position.set(0, 0, 0);
      player.quaternion.copy(startOrientation);
    },
  };
}

/**
 * Calls `onHit` with the body point under a click that was not a drag; answers the function that
 * stops listening.
 */
function listenForBodyClicks(viewer: HitViewer, canvas: HTMLCanvasElement, onHit: (point: Vector3) => void) {
  const pressedAt = new Vector2();
  const pointer = new Vector2();
  const raycaster = new Raycaster();
  const onPointerDown = (event: PointerEvent) => pressedAt.set(event.clientX, event.clientY);
  const onClick = (event: MouseEvent) => {
    if (Math.hypot(event.clientX - pressedAt.x, event.clientY - pressedAt.y) > CLICK_SLOP_PX) return;
    const box = canvas.getBoundingClientRect();
    pointer.set(
      (2 * (event.clientX - box.left)) / box.width - 1,
      1 - (2 * (event.clientY - box.top)) / box.height,
    );
    raycaster.setFromCamera(pointer, viewer.camera);
    const hits = raycaster.intersectObject(viewer.playerObject.skin, true);
    if (hits.length > 0) onHit(hits[0].point);
  };
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('click', onClick);
  return () => {
    canvas.removeEventListener('pointerdown', onPointerDown);
    canvas.removeEventListener('click', onClick);
  };
}

/** Installs the click reaction on the canvas; answers the function that removes it. */
export function attachHitReaction(
  viewer: HitViewer,
  canvas: HTMLCanvasElement,
  motion: boolean,
  frames: FrameScheduler = browserFrames,
): () => void {
  const tint = materialTint(viewer.playerObject);
  const knock = knockBack(viewer);
  const length = motion ? HIT_TOTAL_MS : HIT_TINT_MS;
  let startTime = 0;
  let running = false;
  let frame: number | null = null;

  const step = (time: number) => {
    frame = null;
    const t = time - startTime;
    tint(t < HIT_TINT_MS);
    if (t >= length) {
      knock.reset();
      running = false;
      return;
    }
    if (motion) knock.pose(t);
    frame = frames.request(step);
  };

  const stopListening = listenForBodyClicks(viewer, canvas, (hit) => {
    if (running) return;
    running = true;
    knock.aim(hit);
    startTime = frames.now();
    tint(true);
    frame = frames.request(step);
  });
  return () => {
    if (frame !== null) frames.cancel(frame);
    frame = null;
    stopListening();
  };
}
