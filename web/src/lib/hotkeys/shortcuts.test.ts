import { describe, expect, it } from 'vitest';
import { RegistrationQueue } from './shortcuts';

const later = <T>(ms: number, value: T, fail = false) =>
  new Promise<T>((resolve, reject) =>
    setTimeout(() => (fail ? reject(value) : resolve(value)), ms),
  );

describe('RegistrationQueue', () => {
  it('runs one job at a time in queue order, whatever their answers take', async () => {
    const queue = new RegistrationQueue();
    const events: string[] = [];
    const job =
      (name: string, ms: number, fail = false) =>
      async () => {
        events.push(`start ${name}`);
        try {
          return await later(ms, name, fail);
        } finally {
          events.push(`end ${name}`);
        }
      };
    const results = await Promise.allSettled([
      queue.run(job('slow', 30)),
      queue.run(job('failing', 1, true)),
      queue.run(job('fast', 0)),
    ]);
    expect(events).toEqual([
      'start slow',
      'end slow',
      'start failing',
      'end failing',
      'start fast',
      'end fast',
    ]);
    expect(results).toEqual([
      { status: 'fulfilled', value: 'slow' },
      { status: 'rejected', reason: 'failing' },
      { status: 'fulfilled', value: 'fast' },
    ]);
  });

  it('goes on after a job that throws before its first await', async () => {
    const queue = new RegistrationQueue();
    const first = queue.run(() => {
      throw 'broken';
    });
    await expect(first).rejects.toBe('broken');
    await expect(queue.run(async () => 'next')).resolves.toBe('next');
  });
});
